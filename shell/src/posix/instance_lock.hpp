#pragma once
// The lock that makes one process per user the first instance: a file in the private runtime
// folder held with flock for the holder's whole life. The kernel drops it when the holder
// ends, however it ends.

#include <string>

#include "posix/runtime_folder.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

struct InstanceLock {
  enum class Outcome { Acquired, HeldElsewhere, Failed };
  Outcome outcome = Outcome::Failed;
  UniqueFd fd;        // Acquired: keep it open to keep the lock
  std::string error;  // Failed: what went wrong
};

InstanceLock take_instance_lock(const RuntimeFolder& folder, const std::string& name);

}  // namespace shell
