/*
 * Classes a directory entry with a single fstatat call, whose flags alone decide whether links are
 * followed.
 */
#include "export/path_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "shell/core/system_error.hpp"

namespace quillmarch::export_ {

namespace {

shell::Result<EntryKind> look(int dirfd, const std::string& name, int flags) {
  struct stat st;
  if (fstatat(dirfd, name.c_str(), &st, flags) != 0) {
    if (errno == ENOENT) return EntryKind::Missing;
    return shell::fail_system(errno);
  }
  // With flags 0 fstatat describes a link's target, so this test holds only for the lookup that
  // does not follow; there a link with a missing target is a Link, not Missing.
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::PlainDirectory;
  return EntryKind::Other;
}

}  // namespace

shell::Result<EntryKind> look_without_following(int dirfd, const std::string& name) {
  return look(dirfd, name, AT_SYMLINK_NOFOLLOW);
}

shell::Result<EntryKind> look_following_links(int dirfd, const std::string& name) {
  return look(dirfd, name, 0);
}

}  // namespace quillmarch::export_
