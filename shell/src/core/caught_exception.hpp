#pragma once
// What a C edge caught, said on the error stream rather than swallowed: "<what>: <the
// exception's text>", or "<what>: an exception of an unknown type". Header only, so that the
// web-process module, which takes no core library, has it too.

#include <cstdio>
#include <exception>

namespace shell {

// Call from a catch block only: reports the exception being handled. Never throws.
inline void report_current_exception(const char* what) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: an exception of an unknown type\n", what);
  }
}

}  // namespace shell
