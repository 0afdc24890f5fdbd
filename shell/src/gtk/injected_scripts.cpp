#include "gtk/injected_scripts.hpp"

namespace shell::injected {

std::string call(std::span<const unsigned char> function, const nlohmann::json& settings) {
  std::string script = "(";
  script.append(reinterpret_cast<const char*>(function.data()), function.size());
  // On a line of its own, so that a comment that ends the file cannot swallow the call.
  script += "\n)(";
  // Text that is not UTF-8 in a setting is replaced rather than thrown.
  script += settings.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  script += ");\n";
  return script;
}

}  // namespace shell::injected
