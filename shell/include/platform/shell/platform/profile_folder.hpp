#pragma once
// The user's profile folder, where per-user settings of other software live.

#include <optional>
#include <string>

namespace shell {

// Linux: $HOME when it is set and not empty, else the user database's entry for this user.
// Windows: the known folder FOLDERID_Profile. UTF-8; nothing when the system gives no folder.
std::optional<std::string> profile_folder();

}  // namespace shell
