#include "shell/posix/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "shell/posix/unique_fd.hpp"

namespace shell {

namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::optional<std::string> read_opened(const UniqueFd& fd, std::size_t max_bytes) {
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

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
  return read_opened(UniqueFd(::open(path.c_str(), kOpenFlags)), max_bytes);
}

std::optional<std::string> read_whole_file_at(int folder, const std::string& name,
                                              std::size_t max_bytes) {
  return read_opened(UniqueFd(::openat(folder, name.c_str(), kOpenFlags | O_NOFOLLOW)), max_bytes);
}

}  // namespace shell
