#include "shell/posix/folder_listing.hpp"

#include <fcntl.h>

#include <cerrno>

#include "shell/core/system_error.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

Result<FolderListing> list_folder(int folder) {
  UniqueFd own(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!own) return fail_system(errno);
  FolderListing listing(::fdopendir(own.get()));
  if (!listing) return fail_system(errno);
  own.release();  // the listing closes it now
  // A duplicate shares the read position of `folder`, which an earlier listing may have moved.
  ::rewinddir(listing.get());
  return listing;
}

}  // namespace shell
