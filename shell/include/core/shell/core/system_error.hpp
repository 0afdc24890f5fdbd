#pragma once
// The text of a failed system operation: the C library's message, then " (os error N)".

#include <string>

#include "shell/core/result.hpp"

namespace shell {

std::string system_error_text(int errnum);

// The failure of a system operation: its text, and `errnum` beside it.
inline Error fail_system(int errnum) { return Error{system_error_text(errnum), errnum}; }
// The same after "<place>: ", naming what the operation worked on.
inline Error fail_system(int errnum, const std::string& place) {
  return Error{place + ": " + system_error_text(errnum), errnum};
}

}  // namespace shell
