#pragma once
// What a first instance's claim holds on Linux: the per-user lock and the hand-off listener
// (either invalid where the system refused it). When the claim goes, in the process that made
// it, the listener's socket file is removed while the lock is still held (only if it is still
// the socket that was bound), then the lock is released.

#include <memory>

#include "shell/platform/instance_claim.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

namespace single_instance {
class SocketFileRemoval;
}

struct InstanceClaim::Parts {
  Parts();
  Parts(UniqueFd lock, UniqueFd listener, single_instance::SocketFileRemoval socket_file);
  ~Parts();

  UniqueFd lock;
  UniqueFd listener;
  // Declared last: it goes first.
  std::unique_ptr<single_instance::SocketFileRemoval> socket_file;
};

}  // namespace shell
