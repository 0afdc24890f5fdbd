#include "shell/platform/external_programs.hpp"

#include "shell/platform/process.hpp"

namespace shell {

// One argument, no shell. Callers give an address that starts with its scheme, or an absolute
// folder path, so xdg-open never reads the argument as an option.
Result<void> open_with_default_handler(const std::string& address) {
  return spawn_detached({"xdg-open", address});
}

Result<void> show_in_file_manager(const std::string& folder_path) {
  return spawn_detached({"xdg-open", folder_path});
}

}  // namespace shell
