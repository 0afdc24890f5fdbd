#pragma once
// Reading a folder's entries from an open descriptor of it, with the listing closed when its
// owner goes.

#include <dirent.h>

#include <memory>

#include "shell/core/result.hpp"

namespace shell {

struct CloseFolderListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, CloseFolderListing>;

// A listing of the folder `folder` refers to, from its first entry, on a close-on-exec
// descriptor of its own: `folder` stays open and is not moved. Fails with the system error
// text (and number) of duplicating the descriptor or of opening the listing.
Result<FolderListing> list_folder(int folder);

}  // namespace shell
