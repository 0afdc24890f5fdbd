/*
 * Hooks a page's send-request signal to judge requests by address. Those of another scheme pass
 * untouched; those of the call scheme pass only if may_reach_call_handler accepts them with the
 * call key, which is read through the connected pointer at each request.
 */
#include "web_process/call_address_guard.hpp"

#include "core/call_key.hpp"
#include "core/caught_exception.hpp"
#include "web_process/module_data.hpp"

namespace shell {

namespace {

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*,
                         gpointer call_key) {
  try {
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri == nullptr) return FALSE;
    const char* scheme = g_uri_peek_scheme(uri);  // interned, in lowercase
    if (g_strcmp0(scheme, module_data::kCallScheme) != 0) return FALSE;
    // TRUE cancels the load in this process, its body with it.
    return may_reach_call_handler(uri, module_data::kCallAddress,
                                  *static_cast<const std::string*>(call_key))
               ? FALSE
               : TRUE;
  } catch (...) {
    // A request that could not be judged is cancelled, not let through.
    shell::report_current_exception("judging a request to the call address");
    return TRUE;
  }
}

}  // namespace

void guard_call_address(WebKitWebPage* page, const std::string& call_key) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request),
                   const_cast<std::string*>(&call_key));
}

}  // namespace shell
