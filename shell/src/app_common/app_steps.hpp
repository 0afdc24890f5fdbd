#pragma once
// The steps of an application's life that every backend takes alike.

#include "shell/platform/app.hpp"

namespace shell {

// Initialises `plugin` for `app`. Nothing thrown leaves: a plug-in that throws fails with
// "plug-in <name> failed: <what>" (or "plug-in <name> failed" without a text).
Result<PluginOutcome> initialize_plugin(Plugin& plugin, App& app);

// Runs the set-up step, when there is one. When it fails (or throws), writes
// "Failed to setup app: error encountered during setup hook: <its error>" on the standard
// error stream and ends the application with status 1 (App::quit).
void run_setup_step(App& app, const SetupStep& step);

}  // namespace shell
