/*
 * Gives the user's profile folder, or nothing when it is unknown.
 */
#include "shell/platform/profile_folder.hpp"

#include "shell/win32/known_folder.hpp"

namespace shell {

std::optional<std::string> profile_folder() { return win32::known_folder(FOLDERID_Profile); }

}  // namespace shell
