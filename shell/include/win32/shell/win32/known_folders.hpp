#pragma once
// The user's profile folder, as the system names it today (SHGetKnownFolderPath), in UTF-8.
// The desktop folder is the face's (shell/platform/desktop_folder.hpp).

#include <optional>
#include <string>

namespace shell::win32 {

// FOLDERID_Profile: the user's profile (home) folder; nothing when the system gives none.
std::optional<std::string> profile_folder();

}  // namespace shell::win32
