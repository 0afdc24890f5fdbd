// The window as a module of its own, loaded only in the first instance: a second launch thus
// hands over and ends without loading the window system and the web engine, well over a
// hundred libraries, in a few milliseconds.

#include <string>
#include <utility>

#include "build_config.hpp"
#include "main/failed_start.hpp"
#include "main/run_window.hpp"
#include "shell/platform/program_module.hpp"

namespace quillmarch {

namespace {
constexpr const char* kModuleFile = "quillmarch-studio-window.so";
constexpr const char* kModuleEntry = "quillmarch_studio_run";
}  // namespace

int run_window(shell::InstanceClaim claim) {
  // Beside the program (a build folder), or where the installation puts it.
  shell::Result<void*> entry = shell::load_program_module_entry(
      {kModuleFile, std::string(build_config::kModuleFromProgram) + "/" + kModuleFile},
      kModuleEntry);
  if (!entry) return failed_to_open(entry.error());
  // `claim` goes to the module, or with this call when the module cannot be loaded.
  auto* run = reinterpret_cast<int (*)(shell::InstanceClaim*)>(entry.value());
  return run(&claim);
}

}  // namespace quillmarch
