#pragma once
// The user's known folders, as the system names them today (SHGetKnownFolderPath), in UTF-8.

#include <optional>
#include <string>

namespace shell::win32 {

// FOLDERID_Profile: the user's profile (home) folder; nothing when the system gives none.
std::optional<std::string> profile_folder();

// FOLDERID_Desktop: the user's desktop folder, asked anew on every call; nothing when the
// system gives none.
std::optional<std::string> desktop_folder();

}  // namespace shell::win32
