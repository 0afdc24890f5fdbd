#pragma once
// One running instance per user: a second launch hands its working folder, its arguments and
// its launcher's activation token to the first and ends with status 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/unique_fd.hpp"

namespace shell {

// Called on the main thread of the first instance for each hand-off. `activation_token` is
// the launcher's token for raising a window (see Window::set_focus), empty when there was none.
using ActivationCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& activation_token)>;

// Makes the single-instance check when the application is built, as its last step.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation);

namespace single_instance {
class SocketFileRemoval;
}

// A first instance's hold on the facility: the per-user lock and the hand-off listener (either
// invalid where the system refused it; the instance then runs on without it, as after the
// plug-in's own check). Whoever keeps the claim is the first instance. When the claim goes,
// in the process that made it, the listener's socket file is removed while the lock is still
// held (only if it is still the socket that was bound), then the lock is released.
struct InstanceClaim {
  InstanceClaim();
  InstanceClaim(UniqueFd lock, UniqueFd listener, single_instance::SocketFileRemoval socket_file);
  InstanceClaim(InstanceClaim&&) noexcept;
  InstanceClaim& operator=(InstanceClaim&&) noexcept;
  ~InstanceClaim();

  UniqueFd lock;
  UniqueFd listener;
  // Declared last: it goes first.
  std::unique_ptr<single_instance::SocketFileRemoval> socket_file;
};

// The same check made before anything else: a second launch hands over and should end at
// once with status 0 (nothing is returned), without loading what only a window needs. Needs
// no display and no GTK.
std::optional<InstanceClaim> claim_single_instance(const std::string& identifier);

// The plug-in of a process that made the check already: it takes the claim over instead of
// checking again. The plug-in keeps the claim for as long as the application keeps it.
std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim);

}  // namespace shell
