#pragma once
// One running instance per user, the part that needs no window system: the per-user claim a
// first instance holds, and the check a second launch makes before it hands over and ends.

#include <memory>
#include <optional>
#include <string>

#include "shell/posix/unique_fd.hpp"

namespace shell {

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

}  // namespace shell
