/*
 * Reads the home folder and XDG_CONFIG_HOME afresh, then leaves the choice of folder to a function
 * that works on given values alone.
 */
#include "export/desktop_folder.hpp"

#include <cstdlib>
#include <string_view>

#include "export/messages.hpp"
#include "shell/posix/user_folders.hpp"

namespace quillmarch::export_ {

namespace {

// An empty variable gives nothing, just like an unset one.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

shell::Result<std::string> desktop_folder_of(const std::optional<std::string>& home,
                                             const std::optional<std::string>& config_home) {
  if (!home || home->empty()) return shell::fail(messages::kUnknownPath);
  if (auto desktop = shell::user_dirs_entry("XDG_DESKTOP_DIR", *home, config_home)) return *desktop;
  std::string path = *home;
  // "/home/ann/" gives "/home/ann/Desktop" with no doubled slash; back() needs the non-empty home
  // checked above.
  if (path.back() != '/') path += '/';
  return path + "Desktop";
}

shell::Result<std::string> desktop_folder() {
  return desktop_folder_of(shell::home_folder(), env("XDG_CONFIG_HOME"));
}

}  // namespace quillmarch::export_
