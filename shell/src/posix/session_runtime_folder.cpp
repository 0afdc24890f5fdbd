/*
 * Checks the folder that XDG_RUNTIME_DIR names and, when it is not usable, points the variable at
 * a private folder or removes it. An unset variable stays unset.
 */
#include "shell/posix/session_runtime_folder.hpp"

#include <cstdlib>

#include "posix/runtime_folder.hpp"

namespace shell {

void settle_session_runtime_folder(const std::string& identifier) {
  RuntimeFolderSources sources = runtime_folder_sources_from_environment();
  if (!sources.xdg_runtime_dir || usable_session_runtime_folder(*sources.xdg_runtime_dir)) return;
  // Cleared so that private_runtime_folder cannot choose the rejected folder again.
  sources.xdg_runtime_dir.reset();
  if (!identifier.empty()) {
    if (Result<RuntimeFolder> own = private_runtime_folder(identifier, sources)) {
      ::setenv("XDG_RUNTIME_DIR", own->path.c_str(), 1);
      return;
    }
  }
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace shell
