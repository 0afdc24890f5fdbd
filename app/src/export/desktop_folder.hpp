#pragma once
// The current user's desktop folder, determined anew on every call.

#include <optional>
#include <string>

#include "shell/core/result.hpp"

namespace quillmarch::export_ {

// The desktop folder as the desktop's own file manager sees it: XDG_DESKTOP_DIR in
// "user-dirs.dirs" of the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), and
// "Desktop" in the home folder when that file names none. The home folder is $HOME, else the
// user database's entry. Fails with "unknown path" when there is no home folder.
shell::Result<std::string> desktop_folder();

// The same from given values: `home` is the home folder (nothing when unknown), `config_home`
// the value of $XDG_CONFIG_HOME (nothing or empty when unset).
shell::Result<std::string> desktop_folder_of(const std::optional<std::string>& home,
                                             const std::optional<std::string>& config_home);

}  // namespace quillmarch::export_
