#pragma once
// One running instance per user: a second launch hands its working folder and arguments to
// the first and ends with status 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace shell {

// Called on the main thread of the first instance for each hand-off.
using ActivationCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd)>;

// Makes the single-instance check when the application is built, as its last step.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation);

// A first instance's hold on the facility: the per-user lock and the hand-off listener, as
// descriptors the process owns (-1 where the system refused one; the instance then runs on
// without it, as after the plug-in's own check).
struct InstanceClaim {
  int lock_fd = -1;
  int listener_fd = -1;
};

// The same check made before anything else: a second launch hands over and should end at
// once with status 0 (nothing is returned), without loading what only a window needs. Needs
// no display and no GTK.
std::optional<InstanceClaim> claim_single_instance(const std::string& identifier);

// The plug-in of a process that made the check already: it takes the claim over instead of
// checking again.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim);

}  // namespace shell
