/*
 * Walks the folder's entries and stops at the first render node the user may read and write. A
 * folder that cannot be opened or listed counts as having none.
 */
#include "posix/render_node.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "shell/posix/folder_flags.hpp"
#include "shell/posix/folder_listing.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

bool may_use_render_node(const char* folder) {
  UniqueFd dri(::open(folder, kOpenFolderFlags));
  if (!dri) return false;
  Result<FolderListing> listing = list_folder(dri.get());
  if (!listing) return false;
  while (const dirent* entry = ::readdir(listing.value().get())) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    // Asked, not opened: opening a GPU's node can wake it from its power saving.
    struct stat node {};
    if (::fstatat(dri.get(), entry->d_name, &node, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The access check below follows links, so a link would be judged by its target.
    if (S_ISDIR(node.st_mode) || S_ISLNK(node.st_mode)) continue;
    // AT_EACCESS asks for the effective user, as a real open would, not the real one.
    if (::faccessat(dri.get(), entry->d_name, R_OK | W_OK, AT_EACCESS) == 0) return true;
  }
  return false;
}

}  // namespace shell
