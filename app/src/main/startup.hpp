#pragma once
// Start-up of the process: registers the pieces with the shell, builds the application
// context and the application, and runs it.

#include "shell/single_instance.hpp"

namespace quillmarch {

// Runs the first instance, whose single-instance check is `claim`. Does not return when the
// program runs; returns the exit status of a failed start after writing the reason on the
// standard error stream.
int start_program(shell::InstanceClaim claim);

}  // namespace quillmarch
