#pragma once
// The single-instance check of one launch: take the per-user lock and become the first
// instance, or hand this launch's working folder and arguments to the one that holds it.

#include <string>

#include "core/handoff_message.hpp"
#include "posix/handoff_socket.hpp"
#include "posix/runtime_folder.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {
class InstanceClaim;
}

namespace shell::single_instance {

struct CheckResult {
  bool second_launch = false;
  HandoffOutcome handoff = HandoffOutcome::NotFound;  // second launch: how the hand-off went

  // First instance. Both stay open for the life of the process; either may be missing when
  // the system refused it (then this instance runs on alone, without the lock or without
  // hand-offs), and `problem` says why.
  UniqueFd lock;
  UniqueFd listener;
  // The listener's socket file: the process that keeps the listener removes it when it ends
  // normally (see take_claim).
  BoundSocketFile socket_file;
  std::string problem;
};

// Names of the lock and the socket in the runtime folder.
std::string lock_name(const std::string& identifier);
std::string socket_name(const std::string& identifier);

// A lock that is held elsewhere makes this a second launch, which hands `launch` over, clears
// the token variables it took `launch.activation_token` from (see forget_activation_token)
// and returns. While the holder has no socket or declines the hand-off (it is closing), the
// launch takes the lock again, up to `timing.attempts` tries `timing.interval` apart, and is
// the first instance once it gets it. Anything else that goes wrong makes this a first
// instance, whose token stays for its own first window.
CheckResult check_single_instance(const std::string& identifier, const Handoff& launch,
                                  const RuntimeFolderSources& sources,
                                  const HandoffTiming& timing = {});

// The hold of a first instance on the facility (see InstanceClaim), after saying on the
// standard error stream why single instance is off, when it is.
InstanceClaim take_claim(CheckResult check);

// What a first instance says on its standard error stream when `problem` is not empty: single
// instance is never off in silence. One line.
std::string single_instance_off_text(const std::string& problem);

// This process's working folder (empty when it cannot be determined), its arguments and the
// activation token its launcher gave it: the first of XDG_ACTIVATION_TOKEN and
// DESKTOP_STARTUP_ID that holds an activation token (is_activation_token), else none.
Handoff current_launch();

// Unsets XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID where they hold `token`, and nothing
// else: a token raises one window once, and nothing this process starts may reuse it.
// Changes the environment: call it while no other thread may read it.
void forget_activation_token(const std::string& token);

}  // namespace shell::single_instance
