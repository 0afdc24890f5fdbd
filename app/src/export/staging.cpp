#include "export/staging.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "export/messages.hpp"
#include "export/path_lookup.hpp"
#include "export/remove_tree.hpp"
#include "shell/core/system_error.hpp"

namespace quillmarch::export_ {

std::string staging_name_for(std::string_view id, Nanoseconds nanos) {
  return kStagingPrefix + std::string(id) + "-" + to_decimal(nanos);
}

shell::Result<void> commit_staging(int base, const std::string& staging_name,
                                   const std::string& result_name) {
  auto there = look_following_links(base, result_name);
  SHELL_RETURN_IF_FAILED(there);
  if (*there != EntryKind::Missing) return shell::fail(messages::kResultPlaceTaken);

  // A plain rename would silently replace an empty folder that appeared at the result name.
  if (renameat2(base, staging_name.c_str(), base, result_name.c_str(), RENAME_NOREPLACE) == 0)
    return shell::success();
  int error = errno;
  if (error != EINVAL) return shell::fail_system(error);

  // A file system without no-replace renames: look at the entry itself just before renaming.
  auto entry = look_without_following(base, result_name);
  SHELL_RETURN_IF_FAILED(entry);
  if (*entry != EntryKind::Missing) return shell::fail_system(EEXIST);
  if (renameat(base, staging_name.c_str(), base, result_name.c_str()) != 0)
    return shell::fail_system(errno);
  return shell::success();
}

shell::Result<void> discard_staging(int base, const std::string& staging_name) {
  return remove_tree(base, staging_name);
}

}  // namespace quillmarch::export_
