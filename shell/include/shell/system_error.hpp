#pragma once
// The text of a failed system operation: the C library's message, then " (os error N)".

#include <string>

namespace shell {

std::string system_error_text(int errnum);

}  // namespace shell
