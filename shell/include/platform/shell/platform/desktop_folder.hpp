#pragma once
// The current user's desktop folder, determined anew on every call.

#include <string>

#include "shell/core/result.hpp"

namespace shell {

// The desktop folder as the desktop's own file manager sees it. Linux: XDG_DESKTOP_DIR in
// "user-dirs.dirs" of the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), and
// "Desktop" in the home folder when that file names none; the home folder is $HOME, else the
// user database's entry. Windows: the known folder FOLDERID_Desktop. Fails with "unknown path"
// when there is no home folder (Windows: the known folder cannot be had).
Result<std::string> desktop_folder();

}  // namespace shell
