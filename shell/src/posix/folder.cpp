#include "shell/platform/folder.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "shell/core/folder_path.hpp"
#include "shell/core/system_error.hpp"
#include "shell/posix/folder_flags.hpp"

namespace shell {

namespace {

// Cleared for good after the first ENOSYS (a kernel before 5.6, or a filter that hides it).
std::atomic<bool> kernel_has_openat2{true};

Result<EntryKind> look(int dirfd, const std::string& name, int flags) {
  struct stat st;
  if (fstatat(dirfd, name.c_str(), &st, flags) != 0) {
    if (errno == ENOENT) return EntryKind::Missing;
    return fail_system(errno);
  }
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::PlainDirectory;
  return EntryKind::Other;
}

Result<Folder> opened(int fd) {
  if (fd < 0) return fail_system(errno);
  return Folder(OwnedHandle(fd));
}

std::string parent_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// 0 when `path` is a directory now (made here or already there), else the errno of mkdir.
int make_one_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error;
}

}  // namespace

Result<EntryKind> examine(const Folder& folder, const std::string& name, Follow follow) {
  return look(folder.native(), name, follow == Follow::Yes ? 0 : AT_SYMLINK_NOFOLLOW);
}

Result<EntryKind> examine_path(const std::string& path) {
  return look(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
}

Result<Folder> open_folder(const std::string& path) {
  return opened(open(path.c_str(), kOpenFolderFlags));
}

Result<Folder> open_folder_at(const Folder& parent, const std::string& name) {
  return opened(openat(parent.native(), name.c_str(), kOpenFolderFlags));
}

std::optional<Folder> open_folder_beneath(const Folder& parent, const std::string& relative) {
  if (!kernel_has_openat2.load(std::memory_order_relaxed)) return std::nullopt;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(kOpenFolderFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  // Any failure, EAGAIN from a rename meanwhile included, is left to the walk.
  const long fd = syscall(SYS_openat2, parent.native(), relative.c_str(), &how, sizeof how);
  if (fd >= 0) return Folder(OwnedHandle(static_cast<int>(fd)));
  if (errno == ENOSYS) kernel_has_openat2.store(false, std::memory_order_relaxed);
  return std::nullopt;
}

Result<void> create_folder_at(const Folder& parent, const std::string& name) {
  if (mkdirat(parent.native(), name.c_str(), 0777) != 0) return fail_system(errno);
  return success();
}

Result<void> create_folder_all(const std::string& path) {
  return make_folder_path(path, make_one_folder, parent_of);
}

Result<void> rename_never_replacing(const Folder& folder, const std::string& from,
                                    const std::string& to) {
  const int fd = folder.native();
  // A plain rename would silently replace an empty folder at `to`.
  if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return success();
  int error = errno;
  if (error != EINVAL) return fail_system(error);

  // A file system without no-replace renames: look at the entry itself just before renaming.
  auto entry = look(fd, to, AT_SYMLINK_NOFOLLOW);
  SHELL_RETURN_IF_FAILED(entry);
  if (*entry != EntryKind::Missing) return fail_system(EEXIST);
  if (renameat(fd, from.c_str(), fd, to.c_str()) != 0) return fail_system(errno);
  return success();
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace shell
