#pragma once
// The shell's own commands, registered with every application. Which page may call them is
// up to the grants; they are meant for the shell's local content.

#include "gtk/window_sizes.hpp"
#include "shell/commands.hpp"
#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell {

// `context` and `sizes` must outlive the table. Fails when the program already registered
// a command of the same name.
Result<void> register_builtin_commands(CommandTable& table, const Context& context,
                                       const WindowSizes& sizes);

}  // namespace shell
