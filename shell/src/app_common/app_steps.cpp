/*
 * Runs plug-in initialisation and the set-up step so that exceptions from them become errors or a
 * quit. A plug-in's failure goes back to the caller as a Result, while a failed set-up step is
 * dealt with on the spot.
 */
#include "app_common/app_steps.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace shell {

namespace {

Result<PluginOutcome> initialize_plugin(Plugin& plugin, App& app) {
  try {
    return plugin.initialize(app);
  } catch (const std::exception& e) {
    return fail("plug-in " + plugin.name() + " failed: " + e.what());
  } catch (...) {
    return fail("plug-in " + plugin.name() + " failed");
  }
}

}  // namespace

// The list must hold no null entries, since each is dereferenced unchecked.
Result<void> initialize_plugins(App& app, std::vector<std::unique_ptr<Plugin>>& plugins) {
  for (std::unique_ptr<Plugin>& plugin : plugins) {
    Result<PluginOutcome> outcome = initialize_plugin(*plugin, app);
    SHELL_RETURN_IF_FAILED(outcome);
    // A requested exit still returns success, so the result alone does not tell the caller that
    // the program is ending.
    if (outcome->exit_process) {
      app.quit(outcome->exit_code);
      break;
    }
  }
  return success();
}

void tell_plugins_closing(App& app, std::vector<std::unique_ptr<Plugin>>& plugins) {
  for (auto& plugin : plugins) plugin->closing(app);
}

void run_setup_step(App& app, const SetupStep& step) {
  // Starting from success makes an empty step count as one that worked.
  Result<void> setup = success();
  try {
    if (step) setup = step(app);
  } catch (const std::exception& e) {
    setup = fail(e.what());
  } catch (...) {
    setup = fail("the set-up step failed");  // and said so below
  }
  if (!setup) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                 setup.error().c_str());
    app.quit(1);
  }
}

}  // namespace shell
