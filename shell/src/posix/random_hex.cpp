/*
 * Collects random bytes from the kernel, then writes each as two hexadecimal digits.
 */
#include "posix/random_hex.hpp"

#include <sys/random.h>

#include <cerrno>
#include <vector>

namespace shell {

std::optional<std::string> random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  std::size_t got = 0;
  while (got < bytes) {
    // A call may give fewer bytes than asked for, so the next one continues at got.
    const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes);
  for (unsigned char byte : raw) {
    // The high half comes first: 0x3f gives "3f".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

}  // namespace shell
