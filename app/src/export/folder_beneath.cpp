#include "export/folder_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "shell/posix/folder_flags.hpp"

namespace quillmarch::export_ {

namespace {

// Cleared for good after the first ENOSYS (a kernel before 5.6, or a filter that hides it).
std::atomic<bool> kernel_has_openat2{true};

}  // namespace

std::optional<shell::UniqueFd> open_folder_beneath(int dirfd, const std::string& relative) {
  if (!kernel_has_openat2.load(std::memory_order_relaxed)) return std::nullopt;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(shell::kOpenFolderFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  // Any failure, EAGAIN from a rename meanwhile included, is left to the walk.
  const long fd = syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
  if (fd >= 0) return shell::UniqueFd(static_cast<int>(fd));
  if (errno == ENOSYS) kernel_has_openat2.store(false, std::memory_order_relaxed);
  return std::nullopt;
}

}  // namespace quillmarch::export_
