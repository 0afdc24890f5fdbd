#pragma once
// A module of the program's own, loaded at run time from the program's folder.

#include <string>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

// Loads the first of `candidates` (paths relative to the running program's folder, '/'
// between parts) that exists, and gives the address of its exported function `entry`. The
// module stays loaded for the life of the process. Fails with "the module <first candidate>
// is missing" when none exists, else with the system's reason.
Result<void*> load_program_module_entry(const std::vector<std::string>& candidates,
                                        const std::string& entry);

}  // namespace shell
