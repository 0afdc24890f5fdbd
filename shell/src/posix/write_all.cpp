/*
 * Writes a whole buffer to a descriptor, continuing after partial writes and interrupting signals.
 */
#include "shell/posix/write_all.hpp"

#include <unistd.h>

#include <cerrno>

#include "shell/core/system_error.hpp"

namespace shell {

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_system(errno);
    }
    // Without this, a write that makes no progress would repeat forever.
    if (written == 0) return fail("failed to write whole buffer");
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return success();
}

}  // namespace shell
