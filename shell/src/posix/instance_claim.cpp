/*
 * Turns the outcome of the single-instance check into one object that holds the lock, the
 * listening socket and the removal of the socket file together. claim_single_instance runs the
 * check for the current launch and environment, and take_claim moves what it got into the claim.
 */
#include <cstdio>
#include <utility>

#include "posix/single_instance_check.hpp"
#include "shell/posix/instance_claim_parts.hpp"

namespace shell {

InstanceClaim::Parts::Parts() = default;

InstanceClaim::Parts::Parts(UniqueFd lock_fd, UniqueFd listener_fd,
                            single_instance::SocketFileRemoval socket_removal)
    : lock(std::move(lock_fd)),
      listener(std::move(listener_fd)),
      socket_file(std::make_unique<single_instance::SocketFileRemoval>(std::move(socket_removal))) {
}

InstanceClaim::Parts::~Parts() = default;

InstanceClaim::InstanceClaim(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
InstanceClaim::InstanceClaim(InstanceClaim&&) noexcept = default;
InstanceClaim& InstanceClaim::operator=(InstanceClaim&&) noexcept = default;
// Destroying parts_ needs the complete Parts type, so the destructor is defined here.
InstanceClaim::~InstanceClaim() = default;

namespace single_instance {

InstanceClaim take_claim(CheckResult check) {
  // A problem is reported but does not stop the start: the claim is made with whatever the check
  // obtained.
  if (!check.problem.empty()) std::fputs(single_instance_off_text(check.problem).c_str(), stderr);
  return InstanceClaim(
      std::make_unique<InstanceClaim::Parts>(std::move(check.lock), std::move(check.listener),
                                             SocketFileRemoval(std::move(check.socket_file))));
}

}  // namespace single_instance

std::optional<InstanceClaim> claim_single_instance(const std::string& identifier) {
  auto check = single_instance::check_single_instance(identifier, single_instance::current_launch(),
                                                      runtime_folder_sources_from_environment());
  // Also taken when the hand-off failed: another process holds the lock, so this launch is not the
  // first.
  if (check.second_launch) return std::nullopt;
  return single_instance::take_claim(std::move(check));
}

}  // namespace shell
