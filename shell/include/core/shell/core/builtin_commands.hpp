#pragma once
// The shell's own commands and the built-in permission sets that allow them to pages.

#include <string>
#include <vector>

#include "shell/core/commands.hpp"
#include "shell/core/manifest.hpp"

namespace shell {

struct BuiltinPermissionSet {
  std::string identifier;  // "core:<area>:default"
  std::vector<std::string> commands;
};

// The nine sets: paths, events, windows, web views, application information, images,
// resources, menus and tray icons.
const std::vector<BuiltinPermissionSet>& builtin_permission_sets();

// "app_name" and "app_version": the product name and the version, as JSON strings.
std::vector<CommandDef> builtin_app_commands(const AppIdentity& identity);

}  // namespace shell
