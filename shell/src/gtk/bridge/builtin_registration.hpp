#pragma once
// Registers the shell's own commands with every application. Which page may call them is up
// to the grants (the built-in permission sets); they are meant for the shell's local content.

#include "gtk/window/window_sizes.hpp"
#include "shell/core/commands.hpp"
#include "shell/core/context.hpp"
#include "shell/core/result.hpp"

namespace shell {

// `sizes` must outlive the table. Fails when the program already registered a command of
// one of these names.
Result<void> register_builtin_commands(CommandTable& table, const Context& context,
                                       const WindowSizes& sizes);

}  // namespace shell
