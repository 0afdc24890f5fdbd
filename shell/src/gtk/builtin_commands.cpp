/*
 * Registers three commands that answer from the application's identity and from the sizes recorded
 * for the calling window.
 */
#include "gtk/builtin_commands.hpp"

#include <optional>
#include <string>

namespace shell {

Result<void> register_builtin_commands(CommandTable& table, const Context& context,
                                       const WindowSizes& sizes) {
  // The handlers capture these pointers by value, since a captured local reference would not
  // outlive this function's own variables.
  const AppIdentity* identity = &context.manifest.identity;
  const WindowSizes* known_sizes = &sizes;
  CommandDef defs[] = {
      {"app_name", {}, [identity](const CommandCall&) -> Result<nlohmann::json> {
         return nlohmann::json(identity->product_name);
       }},
      {"app_version", {}, [identity](const CommandCall&) -> Result<nlohmann::json> {
         return nlohmann::json(identity->version);
       }},
      // The calling window's inner size in logical pixels.
      {"window_inner_size", {}, [known_sizes](const CommandCall& call) -> Result<nlohmann::json> {
         std::optional<Size> size = known_sizes->get(call.window_label);
         // A label with no recorded size is an error to the caller, not a size of zero.
         if (!size) return fail("window " + std::string(call.window_label) + " not found");
         return nlohmann::json{{"width", size->width}, {"height", size->height}};
       }},
  };
  for (CommandDef& def : defs) {
    // Stops at the first refusal: if `app_version` is refused, `app_name` is already in the table
    // and `window_inner_size` is not tried.
    if (Result<void> added = table.add(std::move(def)); !added) return added;
  }
  return success();
}

}  // namespace shell
