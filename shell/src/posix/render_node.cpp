#include "posix/render_node.hpp"

#include <fcntl.h>

#include <cstring>

#include "shell/posix/folder_flags.hpp"
#include "shell/posix/folder_listing.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

bool can_open_render_node(const char* folder) {
  UniqueFd dri(::open(folder, kOpenFolderFlags));
  if (!dri) return false;
  Result<FolderListing> listing = list_folder(dri.get());
  if (!listing) return false;
  while (const dirent* entry = ::readdir(listing.value().get())) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    UniqueFd node(::openat(dri.get(), entry->d_name, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (node) return true;
  }
  return false;
}

}  // namespace shell
