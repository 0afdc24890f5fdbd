#include "export/path_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "shell/system_error.hpp"

namespace quillmarch::export_ {

shell::Result<void> look_following_links_at(int dirfd, const std::string& name) {
  struct stat st;
  if (fstatat(dirfd, name.c_str(), &st, 0) != 0) return shell::fail(shell::system_error_text(errno));
  return shell::success();
}

shell::Result<EntryKind> look_without_following_at(int dirfd, const std::string& name) {
  struct stat st;
  if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return shell::fail(shell::system_error_text(errno));
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::PlainDirectory;
  return EntryKind::Other;
}

shell::Result<void> look_following_links(const std::string& path) {
  return look_following_links_at(AT_FDCWD, path);
}

shell::Result<EntryKind> look_without_following(const std::string& path) {
  return look_without_following_at(AT_FDCWD, path);
}

}  // namespace quillmarch::export_
