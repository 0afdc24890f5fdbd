#pragma once
// The application identifier of the manifest built into the program, which names the
// single-instance objects.

#include <string>

namespace quillmarch {

// Empty when the manifest has none (a broken build): the caller decides what that means.
std::string application_identifier();

}  // namespace quillmarch
