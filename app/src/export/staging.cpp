#include "export/staging.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "export/messages.hpp"
#include "export/path_lookup.hpp"
#include "export/remove_tree.hpp"
#include "shell/system_error.hpp"

namespace quillmarch::export_ {

std::string staging_dir_for(const std::string& result_dir, std::string_view id, Nanoseconds nanos) {
  std::size_t slash = result_dir.rfind('/');
  std::string parent = slash == std::string::npos ? std::string() : result_dir.substr(0, slash + 1);
  return parent + STAGING_PREFIX + std::string(id) + "-" + to_decimal(nanos);
}

shell::Result<void> commit_staging(const std::string& staging_dir, const std::string& result_dir) {
  if (look_following_links(result_dir)) return shell::fail(messages::result_place_taken);

  // A plain rename would silently replace an empty folder that appeared at the result path.
  if (renameat2(AT_FDCWD, staging_dir.c_str(), AT_FDCWD, result_dir.c_str(), RENAME_NOREPLACE) == 0)
    return shell::success();
  int error = errno;
  if (error != EINVAL) return shell::fail(shell::system_error_text(error));

  // A file system without no-replace renames: look at the entry itself just before renaming.
  if (look_without_following(result_dir)) return shell::fail(shell::system_error_text(EEXIST));
  if (rename(staging_dir.c_str(), result_dir.c_str()) != 0)
    return shell::fail(shell::system_error_text(errno));
  return shell::success();
}

shell::Result<void> discard_staging(const std::string& staging_dir) { return remove_tree(staging_dir); }

}  // namespace quillmarch::export_
