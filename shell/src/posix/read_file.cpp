#include "shell/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "shell/unique_fd.hpp"

namespace shell {

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  try {
    std::string bytes;
    if (info.st_size > 0)
      bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), max_bytes));
    // The size seen now is only a hint (files under /proc show 0): read until the end.
    char chunk[65536];
    while (bytes.size() < max_bytes) {
      ssize_t n = ::read(fd.get(), chunk, std::min(sizeof chunk, max_bytes - bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace shell
