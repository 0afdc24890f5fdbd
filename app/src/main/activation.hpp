#pragma once
// What the running program does when a later launch hands over to it.

#include <string>
#include <vector>

#include "shell/platform/app.hpp"

namespace quillmarch {

// Restores, shows and raises the main window, each step whatever became of the one before,
// raising it with the launch's activation token when it has one; does nothing while there is
// no main window. The launch's arguments and working folder are not used. Never fails.
void activate_main_window(shell::App& app, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& activation_token);

}  // namespace quillmarch
