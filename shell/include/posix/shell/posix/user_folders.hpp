#pragma once
// The user's own folders as the desktop names them, determined anew on every call.

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/posix/home_folder.hpp"

namespace shell {

// The folder "user-dirs.dirs" of the user's configuration folder (`config_home`, else
// "<home>/.config") names under `key` (XDG_DOWNLOAD_DIR, ...), in the forms
// KEY="$HOME/Folder" and KEY="/absolute/folder"; a later line wins, other forms are
// ignored and no escapes are undone. Nothing when the file names none.
std::optional<std::string> user_dirs_entry(std::string_view key, const std::string& home,
                                           const std::optional<std::string>& config_home);

// Where downloads go: XDG_DOWNLOAD_DIR, else "<home>/Downloads"; also "<home>/Downloads" when
// the entry names the home folder itself (the desktop's way of saying "none"), so that a
// download never lands among the user's own files there. Fails with "unknown home folder"
// without a home folder.
Result<std::string> download_folder_of(const std::optional<std::string>& home,
                                       const std::optional<std::string>& config_home);
Result<std::string> download_folder();

// The desktop folder: XDG_DESKTOP_DIR, else "<home>/Desktop". Fails with "unknown path" without
// a home folder. shell::desktop_folder() (shell/platform/desktop_folder.hpp) gives it for this
// user and environment.
Result<std::string> desktop_folder_of(const std::optional<std::string>& home,
                                      const std::optional<std::string>& config_home);

}  // namespace shell
