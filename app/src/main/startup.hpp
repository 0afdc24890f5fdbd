#pragma once
// Start-up of the process: registers the pieces with the shell, builds the application
// context and the application, and runs it.

#include "shell/platform/instance_claim.hpp"

namespace quillmarch {

// Runs the first instance, whose single-instance check is `claim`, and returns the program's
// exit status: the window's once the program has run, or that of a failed start after writing
// the reason on the standard error stream. The claim goes before it returns.
int start_program(shell::InstanceClaim claim);

}  // namespace quillmarch
