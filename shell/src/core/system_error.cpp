#include "shell/core/system_error.hpp"

#include <cstring>

namespace shell {

std::string system_error_text(int errnum) {
  char buffer[256];
#ifdef _WIN32
  // The C run time's message, copied into `buffer` ("Unknown error" for a number it does not know).
  if (strerror_s(buffer, sizeof buffer, errnum) != 0) buffer[0] = '\0';
  const char* message = buffer;
#else
  // GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* message = strerror_r(errnum, buffer, sizeof buffer);
#endif
  return std::string(message) + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace shell
