#pragma once
// The part of the program that only a first instance runs: the window and all behind it.

#include "shell/platform/instance_claim.hpp"

namespace quillmarch {

// Runs the program's window for the first instance whose check is `claim`, and gives the
// program's exit status: the window's once the program has run, or that of a failed start
// after writing the reason on the standard error stream.
int run_window(shell::InstanceClaim claim);

}  // namespace quillmarch
