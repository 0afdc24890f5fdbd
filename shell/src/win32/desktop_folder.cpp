/*
 * Gives the user's desktop folder from the system's known folders, turning a missing answer into a
 * failure.
 */
#include "shell/platform/desktop_folder.hpp"

#include "shell/win32/known_folder.hpp"

namespace shell {

Result<std::string> desktop_folder() {
  std::optional<std::string> desktop = win32::known_folder(FOLDERID_Desktop);
  if (!desktop) return fail("unknown path");
  return std::move(*desktop);
}

}  // namespace shell
