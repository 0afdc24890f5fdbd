#include "shell/platform/web_sandbox.hpp"

#include <glib.h>

#include "shell/posix/web_sandbox.hpp"

namespace shell {

std::optional<SandboxProblem> check_web_view_sandbox() {
  // The web view asks GLib too, so both name the same folder.
  return check_web_sandbox(g_get_user_runtime_dir());
}

}  // namespace shell
