#pragma once
// One running instance per user, the plug-in: the first instance takes the hand-offs of later
// launches and calls the activation callback for each.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/app.hpp"
#include "shell/platform/instance_claim.hpp"

namespace shell {

// Called on the main thread of the first instance for each hand-off. `activation_token` is
// the launcher's token for raising a window (see Window::set_focus), empty when there was none.
using ActivationCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& activation_token)>;

// The plug-in of a process whose check (claim_single_instance) made it the first instance.
// It keeps the claim until the application begins to close (Plugin::closing): from then on it
// takes no hand-off, declines those not yet handled, and a later launch becomes the first
// instance itself.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim);

}  // namespace shell
