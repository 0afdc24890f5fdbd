#pragma once
// The one-time set-up step: opens the main window with its page scripts and hooks.

#include "shell/core/result.hpp"
#include "shell/platform/app.hpp"

namespace quillmarch {

// Builds the main window from the manifest's first window declaration, with the device
// seeding script (when there is one) and then the shell flags script, the new-window hook and
// the navigation hook. Fails with the shell's error when the window cannot be built.
shell::Result<void> set_up_main_window(shell::App& app);

}  // namespace quillmarch
