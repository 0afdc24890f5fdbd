#pragma once
// Starting other programs without waiting for them.

#include <string>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

// Starts argv[0] (looked up on PATH) with the given arguments: no shell, the program's own
// environment and working folder, no descriptor of ours inherited. The child is never waited
// for but is reaped when it ends, so no zombie stays. Fails with the system error text when
// the program cannot be started.
Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace shell
