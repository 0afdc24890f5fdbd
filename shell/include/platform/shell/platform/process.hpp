#pragma once
// Starting other programs without waiting for them.

#include <string>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

// Starts argv[0] with the given arguments: no command interpreter, the program's own
// environment and working folder, no handle of ours inherited. Linux looks argv[0] up on PATH;
// Windows takes it as the program's full path and passes the arguments in the standard
// quoting (shell/core/command_line.hpp). The child is never waited for and leaves nothing
// behind (Linux: it is reaped when it ends, so no zombie stays; Windows: its handles are
// closed at once). Fails with the system error text when the program cannot be started.
Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace shell
