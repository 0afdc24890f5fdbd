#pragma once
// Opening a folder below an open folder in one step, where the kernel can refuse every link on
// the way.

#include <optional>
#include <string>

#include "shell/posix/unique_fd.hpp"

namespace quillmarch::export_ {

// Opens the folder `relative` ("a/b/c", plain names only) below the folder open as `dirfd`
// with openat2, refusing any link and any step out of `dirfd`. Gives nothing when the kernel
// has no openat2 or when that open fails for any reason (a level missing, a link or a file on
// the way): the caller then walks level by level, which creates and names what it finds.
std::optional<shell::UniqueFd> open_folder_beneath(int dirfd, const std::string& relative);

}  // namespace quillmarch::export_
