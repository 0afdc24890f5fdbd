#include "shell/core/builtin_commands.hpp"

namespace shell {

const std::vector<BuiltinPermissionSet>& builtin_permission_sets() {
  // The shell offers few commands of its own; the areas without one keep an empty set so
  // that a grant may name every area.
  static const std::vector<BuiltinPermissionSet> sets = {
      {"core:path:default", {}},
      {"core:event:default", {}},
      {"core:window:default", {"window_inner_size"}},
      {"core:webview:default", {}},
      {"core:app:default", {"app_name", "app_version"}},
      {"core:image:default", {}},
      {"core:resources:default", {}},
      {"core:menu:default", {}},
      {"core:tray:default", {}},
  };
  return sets;
}

std::vector<CommandDef> builtin_app_commands(const AppIdentity& identity) {
  auto answer = [](std::string text) {
    return [text = std::move(text)](const CommandCall&) -> Result<nlohmann::json> {
      return nlohmann::json(text);
    };
  };
  return {
      {"app_name", {}, answer(identity.product_name)},
      {"app_version", {}, answer(identity.version)},
  };
}

}  // namespace shell
