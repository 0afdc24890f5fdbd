// Quillmarch Studio: takes no options; a second launch hands over to the running one.
//
// The executable is only the start of the program: it makes the single-instance check and, in
// the first instance alone, loads the window module, which holds everything else (the window,
// the web view, the commands). A second launch thus hands over and ends without loading the
// window system and the web engine, well over a hundred libraries, in a few milliseconds.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "build_config.hpp"
#include "main/application_identifier.hpp"
#include "main/failed_start.hpp"
#include "shell/posix/instance_claim.hpp"
#include "shell/posix/session_runtime_folder.hpp"

namespace {

using quillmarch::failed_to_open;

constexpr const char* kModuleFile = "quillmarch-studio-window.so";
constexpr const char* kModuleEntry = "quillmarch_studio_run";

// The module beside the executable (a build folder), or where the installation puts it.
std::optional<std::string> module_path() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::nullopt;
  std::string folder(self, static_cast<std::size_t>(length));
  folder.erase(folder.rfind('/') + 1);
  for (std::string candidate :
       {folder + kModuleFile,
        folder + quillmarch::build_config::kModuleFromProgram + "/" + kModuleFile}) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The module's status; `claim` goes to the module, or with this call when the module cannot be
// loaded.
int run_window_module(shell::InstanceClaim claim) {
  std::optional<std::string> path = module_path();
  if (!path) return failed_to_open(std::string("the window module ") + kModuleFile + " is missing");
  void* module = dlopen(path->c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) return failed_to_open(dlerror());
  auto* run = reinterpret_cast<int (*)(shell::InstanceClaim*)>(dlsym(module, kModuleEntry));
  if (run == nullptr) return failed_to_open(dlerror());
  return run(&claim);
}

}  // namespace

int main() {
  // A manifest without an identifier gives an empty name: the check then lets this launch run
  // on, and the module reports the broken manifest.
  const std::string identifier = quillmarch::application_identifier();
  // Before the web engine reads it, and before any thread.
  shell::settle_session_runtime_folder(identifier);
  std::optional<shell::InstanceClaim> claim = shell::claim_single_instance(identifier);
  // A second launch has handed over: it ends here with status 0, whatever the hand-off's fate.
  if (!claim) return 0;
  return run_window_module(std::move(*claim));
}
