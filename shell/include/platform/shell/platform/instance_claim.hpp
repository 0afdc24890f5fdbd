#pragma once
// One running instance per user, the part that needs no window: the claim a first instance
// holds, and the check a launch makes before anything else.

#include <memory>
#include <optional>
#include <string>

namespace shell {

// A first instance's hold on the facility: on Linux the per-user lock and the hand-off
// listener, on Windows the named mutex and the hand-off window; either part may be missing
// where the system refused it, and the instance then runs on without it. Whoever keeps the
// claim is the first instance; once it goes, a later launch is the first instance itself.
class InstanceClaim {
 public:
  struct Parts;  // the platform's own
  explicit InstanceClaim(std::unique_ptr<Parts> parts);
  InstanceClaim(InstanceClaim&&) noexcept;
  InstanceClaim& operator=(InstanceClaim&&) noexcept;
  ~InstanceClaim();

  Parts& parts() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

// The check of this launch, made before anything else and on the thread that will run the
// event loop. A second launch hands its working folder and arguments over to the first
// instance and nothing is returned: the caller ends at once with status 0, without loading
// what only a window needs. Anything that goes wrong makes this launch a first instance, and
// what it could not set up is said on the standard error stream, beginning
// "single instance is off: ". An identifier that cannot name the facility's parts (an empty
// one) makes a first instance with single instance off.
std::optional<InstanceClaim> claim_single_instance(const std::string& identifier);

}  // namespace shell
