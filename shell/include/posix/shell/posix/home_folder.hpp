#pragma once
// The current user's home folder.

#include <optional>
#include <string>

namespace shell {

// $HOME when it is set and not empty, else the user database's entry for this user; nothing
// when neither gives a folder.
std::optional<std::string> home_folder();

}  // namespace shell
