/*
 * Uses the home folder as the profile folder, or nothing without one.
 */
#include "shell/platform/profile_folder.hpp"

#include "shell/posix/home_folder.hpp"

namespace shell {

std::optional<std::string> profile_folder() { return home_folder(); }

}  // namespace shell
