#pragma once
// What a process of the program settles at its very start.

#include <string>

namespace shell {

// Settles what the process's environment must hold before the web view reads it (on Linux,
// a session runtime folder the web engine's sandbox can use; on Windows nothing yet). Call
// first, before any thread starts.
void settle_process_start(const std::string& identifier);

}  // namespace shell
