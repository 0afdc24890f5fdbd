#pragma once
// How a folder is opened to walk paths from: read only, a folder or an error (ENOTDIR), never
// through a symbolic link (ELOOP), and closed across exec.

#include <fcntl.h>

namespace shell {

inline constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace shell
