#pragma once
// One running instance per user: a second launch hands its working folder, its arguments and
// its launcher's activation token to the first and ends with status 0.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/app.hpp"
#include "shell/posix/instance_claim.hpp"

namespace shell {

// Called on the main thread of the first instance for each hand-off. `activation_token` is
// the launcher's token for raising a window (see Window::set_focus), empty when there was none.
using ActivationCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& activation_token)>;

// Makes the single-instance check when the application is built, as its last step.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation);

// The plug-in of a process that made the check already: it takes the claim over instead of
// checking again. Either plug-in keeps the claim until the application begins to close
// (Plugin::closing): from then on it takes no hand-off, declines those not yet handled, and
// a later launch becomes the first instance itself.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim);

}  // namespace shell
