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

namespace {

void add(WebKitUserContentManager* scripts, const std::string& script,
         WebKitUserContentInjectedFrames frames, const char* world) {
  WebKitUserScript* user_script =
      world != nullptr
          ? webkit_user_script_new_for_world(script.c_str(), frames,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(script.c_str(), frames,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, user_script);
  webkit_user_script_unref(user_script);
}

}  // namespace

void add_to_top_frame(WebKitUserContentManager* scripts, const std::string& script,
                      const char* world) {
  add(scripts, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world);
}

void add_to_every_frame(WebKitUserContentManager* scripts, const std::string& script,
                        const char* world) {
  add(scripts, script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, world);
}

}  // namespace shell::injected
