/*
 * Fills the program's command table with the shell's own commands: those built from the manifest's
 * identity, then one that reports the calling window's size.
 */
#include "gtk/bridge/builtin_registration.hpp"

#include <optional>
#include <string>
#include <vector>

#include "shell/core/builtin_commands.hpp"

namespace shell {

namespace {

// The calling window's inner size in logical pixels, as GTK last laid it out.
CommandDef window_inner_size(const WindowSizes& sizes) {
  // The handler keeps this pointer, not a copy of the sizes, so each call reads the size known at
  // that moment.
  const WindowSizes* known = &sizes;
  return {"window_inner_size", {}, [known](const CommandCall& call) -> Result<nlohmann::json> {
            std::optional<Size> size = known->get(call.window_label);
            if (!size) return fail("window " + std::string(call.window_label) + " not found");
            return nlohmann::json{{"width", size->width}, {"height", size->height}};
          }};
}

}  // namespace

Result<void> register_builtin_commands(CommandTable& table, const Context& context,
                                       const WindowSizes& sizes) {
  std::vector<CommandDef> defs = builtin_app_commands(context.manifest.identity);
  defs.push_back(window_inner_size(sizes));
  for (CommandDef& def : defs) {
    // The first refusal ends the registration; commands added before it stay in the table.
    if (Result<void> added = table.add(std::move(def)); !added) return added;
  }
  return success();
}

}  // namespace shell
