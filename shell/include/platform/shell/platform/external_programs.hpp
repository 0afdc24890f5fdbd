#pragma once
// Handing things to the user's own programs, started and not waited for, never through a
// command interpreter.

#include <string>

#include "shell/core/result.hpp"

namespace shell {

// Opens `address` in the program the user chose for it (a web address: the default browser).
// Linux: `xdg-open <address>`. Windows: `rundll32.exe url.dll,FileProtocolHandler <address>`,
// from the system folder, and only for an address that starts with a scheme of two or more
// characters (a drive path or a share never reaches the handler): else it fails with "not an
// address with a scheme". Fails with the system error text when the opener cannot start.
Result<void> open_with_default_handler(const std::string& address);

// Shows the folder `folder_path` in the file manager. Linux: `xdg-open <folder>`. Windows:
// `explorer.exe <folder>` from the Windows folder. Fails with the system error text when the
// file manager cannot start.
Result<void> show_in_file_manager(const std::string& folder_path);

}  // namespace shell
