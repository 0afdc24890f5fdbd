#include "win32_ui/bridge/bridge_page_script.hpp"

#include <nlohmann/json.hpp>

namespace shell::bridge {

std::string page_script(std::string_view global_name) {
  const std::span<const unsigned char> function = injected::window_bridge_page_js();
  std::string script = "(";
  script.append(reinterpret_cast<const char*>(function.data()), function.size());
  // On a line of its own, so that a comment that ends the file cannot swallow the call.
  script += "\n)(";
  script += nlohmann::json{{"globalName", std::string(global_name)}}.dump(
      -1, ' ', true, nlohmann::json::error_handler_t::replace);
  script += ");\n";
  return script;
}

}  // namespace shell::bridge
