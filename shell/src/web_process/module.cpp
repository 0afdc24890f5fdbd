// The shell's module of every web process: guards each page's navigations
// (web_process/navigation_holdback.hpp) and its requests to the call address
// (web_process/call_address_guard.hpp).

#include <webkit2/webkit-web-extension.h>

#include <string>

#include "core/caught_exception.hpp"
#include "web_process/call_address_guard.hpp"
#include "web_process/module_data.hpp"
#include "web_process/navigation_holdback.hpp"

namespace {

// Given once, as the process starts, before any page; empty (no request reaches the call
// address) when the UI process gave none.
std::string& call_key() {
  static std::string key;
  return key;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  try {
    shell::hold_back_navigations(page);
    shell::guard_call_address(page, call_key());
  } catch (...) {
    shell::report_current_exception("guarding a page");
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* data) {
  try {
    const char* key = nullptr;
    if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT) &&
        g_variant_lookup(data, shell::module_data::kCallKey, "&s", &key))
      call_key() = key;
  } catch (...) {
    shell::report_current_exception("reading the call key");
    call_key().clear();
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
