#include "app_common/app_steps.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace shell {

Result<PluginOutcome> initialize_plugin(Plugin& plugin, App& app) {
  try {
    return plugin.initialize(app);
  } catch (const std::exception& e) {
    return fail("plug-in " + plugin.name() + " failed: " + e.what());
  } catch (...) {
    return fail("plug-in " + plugin.name() + " failed");
  }
}

void run_setup_step(App& app, const SetupStep& step) {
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
