#pragma once
// The program's local content (the boot page), packed into the program when it is built.

#include "shell/core/local_content.hpp"

namespace quillmarch {

const shell::LocalContent& local_content();

}  // namespace quillmarch
