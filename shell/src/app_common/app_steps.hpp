#pragma once
// The steps of an application's life that every backend takes alike.

#include <memory>
#include <vector>

#include "shell/platform/app.hpp"

namespace shell {

// Initialises the plug-ins for `app` in their order. A plug-in that asks to end the program
// ends it (App::quit with its status) and the later ones are not initialised. Nothing thrown
// leaves: a plug-in that throws fails with "plug-in <name> failed: <what>" (or
// "plug-in <name> failed" without a text), and so does the building.
Result<void> initialize_plugins(App& app, std::vector<std::unique_ptr<Plugin>>& plugins);

// Tells each plug-in, in order, that the application closes (Plugin::closing).
void tell_plugins_closing(App& app, std::vector<std::unique_ptr<Plugin>>& plugins);

// Runs the set-up step, when there is one. When it fails (or throws), writes
// "Failed to setup app: error encountered during setup hook: <its error>" on the standard
// error stream and ends the application with status 1 (App::quit).
void run_setup_step(App& app, const SetupStep& step);

}  // namespace shell
