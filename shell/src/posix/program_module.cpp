/*
 * Loads a function from a shared library beside the running program. The first candidate that can
 * be read decides: if it fails to load or lacks the entry, the search ends with the loader's text.
 */
#include "shell/platform/program_module.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace shell {

namespace {

// The folder of the running program, with its final '/'.
Result<std::string> program_folder() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return fail("the program's own path cannot be read");
  // readlink writes no final NUL, so the length it returned marks the end.
  std::string folder(self, static_cast<std::size_t>(length));
  // "/opt/app/tool" becomes "/opt/app/".
  folder.erase(folder.rfind('/') + 1);
  return folder;
}

}  // namespace

Result<void*> load_program_module_entry(const std::vector<std::string>& candidates,
                                        const std::string& entry) {
  // The last line calls front(), which needs at least one candidate.
  if (candidates.empty()) return fail("no module was named");
  Result<std::string> folder = program_folder();
  SHELL_RETURN_IF_FAILED(folder);
  for (const std::string& candidate : candidates) {
    const std::string path = *folder + candidate;
    if (access(path.c_str(), R_OK) != 0) continue;
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) return fail(dlerror());
    void* function = dlsym(module, entry.c_str());
    if (function == nullptr) return fail(dlerror());
    // The module is left open, since the returned address lies inside it.
    return function;
  }
  return fail("the module " + candidates.front() + " is missing");
}

}  // namespace shell
