#include "gtk/navigation_guard.hpp"

#include <optional>
#include <utility>

#include "shell/url.hpp"

namespace shell {

NavigationGuard::NavigationGuard(std::string window_label, NavigationHook navigation,
                                 NewWindowHook new_window)
    : window_label_(std::move(window_label)),
      navigation_(std::move(navigation)),
      new_window_(std::move(new_window)) {}

NavigationGuard::~NavigationGuard() { disconnect(); }

void NavigationGuard::connect(WebKitWebView* view) {
  view_ = view;
  handlers_[0] = g_signal_connect(view, "resource-load-started",
                                  G_CALLBACK(on_resource_load_started), this);
  handlers_[1] = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  handlers_[2] = g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  handlers_[3] = g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
}

void NavigationGuard::disconnect() {
  if (view_ == nullptr) return;
  for (gulong& id : handlers_) {
    if (id != 0) g_signal_handler_disconnect(view_, id);
    id = 0;
  }
  view_ = nullptr;
}

void NavigationGuard::on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                               WebKitURIRequest* request, gpointer self) {
  // Only the top document's own resource; frames and subresources pass untouched.
  if (resource != webkit_web_view_get_main_resource(view)) return;
  static_cast<NavigationGuard*>(self)->judge(webkit_uri_request_get_uri(request));
}

void NavigationGuard::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // A server redirect of the top document: the new address follows the same rule.
  if (event != WEBKIT_LOAD_REDIRECTED) return;
  static_cast<NavigationGuard*>(self)->judge(webkit_web_view_get_uri(view));
}

gboolean NavigationGuard::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                         gpointer) {
  // An address the web view cannot show itself (mailto:, tel: and the like) ends its load
  // here. The page on screen stays, as after a cancelled navigation, instead of an error
  // page taking its place and its state with it.
  return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI);
}

GtkWidget* NavigationGuard::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                      gpointer self) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  try {
    static_cast<NavigationGuard*>(self)->ask_new_window(
        request != nullptr ? webkit_uri_request_get_uri(request) : nullptr);
  } catch (...) {
    // Nothing opens either way.
  }
  // No window is ever opened for a request.
  return nullptr;
}

void NavigationGuard::judge(const char* uri) {
  if (!navigation_) return;
  bool go_on = false;
  try {
    // An address that does not parse is not put to the hook and does not load.
    if (std::optional<Url> url = Url::parse(uri != nullptr ? uri : "")) go_on = navigation_(*url);
  } catch (...) {
    go_on = false;
  }
  if (!go_on) webkit_web_view_stop_loading(view_);
}

void NavigationGuard::ask_new_window(const char* uri) {
  if (!new_window_) return;
  // A window opened without an address would show about:blank.
  std::string address = uri != nullptr && *uri != '\0' ? uri : "about:blank";
  if (std::optional<Url> url = Url::parse(address)) {
    NewWindowRequest details;
    details.opener_label = window_label_;
    (void)new_window_(*url, details);
  }
}

}  // namespace shell
