/*
 * Settles the session's runtime folder at process start, which may change XDG_RUNTIME_DIR.
 */
#include "shell/platform/process_start.hpp"

#include "shell/posix/session_runtime_folder.hpp"

namespace shell {

void settle_process_start(const std::string& identifier) {
  settle_session_runtime_folder(identifier);
}

}  // namespace shell
