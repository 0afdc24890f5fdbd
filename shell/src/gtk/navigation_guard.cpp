#include "gtk/navigation_guard.hpp"

#include <optional>
#include <utility>

#include "core/navigation_protocol.hpp"
#include "gtk/bridge_scripts.hpp"
#include "gtk/injected_scripts.hpp"
#include "shell/core/url.hpp"

namespace shell {

namespace {

using navigation_protocol::kAnnounceHandler;
using navigation_protocol::kClickHandler;

// Announces each navigation of the top document, and the user's clicks there, from the
// bridge's isolated world.
std::string announce_script() {
  return injected::call(injected::navigation_announce_js(),
                        {{"handlerName", kAnnounceHandler}, {"clickHandlerName", kClickHandler}});
}

void set_feature(WebKitSettings* settings, const char* identifier, gboolean enabled) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0)
      webkit_settings_set_feature_enabled(settings, feature, enabled);
  }
  webkit_feature_list_unref(features);
}

void prepare_settings(WebKitSettings* settings) {
  // The engine's Navigation API is not yet on by default here; the announcements need it.
  set_feature(settings, "NavigationAPI", TRUE);
  // A click on a link opens a connection to its host before the navigation is judged (and
  // <link rel=preconnect> opens one to any host the page names): no connection may leave for
  // an address the hook sends to the browser.
  set_feature(settings, "LinkPreconnect", FALSE);
}

std::string uri_of(WebKitURIRequest* request) {
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

std::optional<std::string_view> referer_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers =
      request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (referer == nullptr) return std::nullopt;
  return std::string_view(referer);
}

bool is_about(const std::string& uri) { return g_str_has_prefix(uri.c_str(), "about:"); }

}  // namespace

NavigationGuard::NavigationGuard(std::string window_label, const PageState& page,
                                 const PageKinds& kinds, NavigationHook navigation,
                                 NewWindowHook new_window, std::string page_openable_local)
    : window_label_(std::move(window_label)),
      page_(page),
      kinds_(kinds),
      navigation_(std::move(navigation)),
      new_window_(std::move(new_window)),
      page_openable_local_(std::move(page_openable_local)) {}

NavigationGuard::~NavigationGuard() { disconnect(); }

void NavigationGuard::add_scripts(WebKitUserContentManager* scripts) {
  injected::add_to_top_frame(scripts, announce_script(), bridge::kWorldName);
}

void NavigationGuard::connect(WebKitUserContentManager* scripts, WebKitWebView* view) {
  view_ = view;
  prepare_settings(webkit_web_view_get_settings(view));
  scripts_ = GObjectRef<WebKitUserContentManager>::share(scripts);
  for (const char* handler : {kAnnounceHandler, kClickHandler})
    webkit_user_content_manager_register_script_message_handler_in_world(scripts, handler,
                                                                         bridge::kWorldName);
  std::string signal = std::string("script-message-received::") + kAnnounceHandler;
  g_signal_connect(scripts, signal.c_str(), G_CALLBACK(on_announced), this);
  signal = std::string("script-message-received::") + kClickHandler;
  g_signal_connect(scripts, signal.c_str(), G_CALLBACK(on_top_clicked), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), this);
}

void NavigationGuard::expect_program_navigation(const std::string& address) {
  const gint64 now = g_get_monotonic_time();
  marks_.announce(address, now);
  program_marks_.announce(address, now);
}

void NavigationGuard::program_load(const std::string& address) {
  if (view_ == nullptr) return;
  expect_program_navigation(address);
  webkit_web_view_load_uri(view_, address.c_str());
}

void NavigationGuard::disconnect() {
  if (scripts_) {
    g_signal_handlers_disconnect_by_data(scripts_.get(), this);
    for (const char* handler : {kAnnounceHandler, kClickHandler})
      webkit_user_content_manager_unregister_script_message_handler_in_world(
          scripts_.get(), handler, bridge::kWorldName);
    scripts_.reset();
  }
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  view_ = nullptr;
}

void NavigationGuard::on_announced(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer self) {
  try {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* address = jsc_value_to_string(value);
    static_cast<NavigationGuard*>(self)->marks_.announce(address, g_get_monotonic_time());
    g_free(address);
  } catch (...) {
    // Unannounced, a load of the top document is held back in the web process instead.
  }
}

void NavigationGuard::on_top_clicked(WebKitUserContentManager*, WebKitJavascriptResult*,
                                     gpointer self) {
  static_cast<NavigationGuard*>(self)->new_windows_.top_document_clicked(g_get_monotonic_time());
}

bool NavigationGuard::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (view_ == nullptr) return false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return decide_navigation(decision);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_response(decision);
  return false;
}

bool NavigationGuard::decide_navigation(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = uri_of(webkit_navigation_action_get_request(action));
  const char* view_uri = webkit_web_view_get_uri(view_);
  NavigationFacts facts;
  facts.address = uri;
  facts.redirect = webkit_navigation_action_is_redirect(action);
  facts.view_address = view_uri != nullptr ? view_uri : "";
  facts.top_load_pending = page_.loading;
  const gint64 now = g_get_monotonic_time();
  facts.announced = !facts.redirect && marks_.take(uri, now);
  const bool program_own = facts.announced && program_marks_.take(uri, now);
  if (is_local(uri)) {
    // The shell's own pages: never a page's way in, whoever asks (the hook is not asked).
    if (!local_allowed(uri, program_own)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (is_top_document_navigation(facts)) approved_ = uri;
    return FALSE;
  }
  if (!is_top_document_navigation(facts) && !facts.redirect && !web_view_shows(uri)) {
    // An address the web view cannot show (the top document does not announce these): its
    // load could only fail, and starting it would end the page's own loads. Nothing starts;
    // the hook decides where a click on it goes.
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action)) (void)ask(uri.c_str());
    return TRUE;
  }
  if (!is_top_document_navigation(facts)) {
    // A frame's own navigation loads inside the frame; other handlers may still judge it.
    // Should it be the top document's after all, the web process holds it back: but not a
    // move through the history, which the top document does not announce either and which
    // would come back as a new load. Its address was shown in the window before; it is put
    // to the hook when its response arrives.
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_BACK_FORWARD)
      tell_web_process(navigation_protocol::kUnplaced, uri);
    return FALSE;
  }
  if (!ask(uri.c_str())) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  approved_ = uri;
  tell_web_process(navigation_protocol::kPlaced, uri);
  return FALSE;
}

bool NavigationGuard::web_view_shows(const std::string& uri) const {
  std::optional<Url> url = Url::parse(uri);
  if (!url) return true;  // the web view's own error, as before
  const std::string& scheme = url->scheme();
  return scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "data" ||
         scheme == "about" || scheme == "file" || scheme == kinds_.local_scheme();
}

bool NavigationGuard::is_local(const std::string& uri) const {
  std::optional<Url> url = Url::parse(uri);
  return url && url->scheme() == kinds_.local_scheme();
}

bool NavigationGuard::local_allowed(const std::string& uri, bool program_own) const {
  if (program_own) return true;
  // A local page moves on within the local content, and its frames load there.
  if (page_.kind == PageKind::Local || page_.kind == PageKind::ErrorPage) return true;
  return !page_openable_local_.empty() && same_document_address(uri, page_openable_local_) &&
         !kinds_.is_error_page(uri);
}

void NavigationGuard::tell_web_process(const char* message_name, const std::string& uri) {
  // Only a request to the network needs holding back.
  if (!is_web_address(uri)) return;
  WebKitUserMessage* message =
      webkit_user_message_new(message_name, g_variant_new_string(uri.c_str()));
  webkit_web_view_send_message_to_page(view_, message, nullptr, nullptr, nullptr);
}

bool NavigationGuard::decide_response(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const std::string uri = uri_of(webkit_response_policy_decision_get_request(response));
  if (same_document_address(uri, approved_)) return FALSE;
  // A load of the top document that was not put to the hook before it started: one a frame
  // started for the top document, or a move through the history.
  const bool allowed = is_local(uri)   ? local_allowed(uri, false)
                       : is_about(uri) ? false  // the top document's own were approved
                                       : ask(uri.c_str());
  if (allowed) {
    approved_ = uri;
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void NavigationGuard::committed() {
  if (view_ == nullptr) return;
  if (is_web_address(page_.address)) {
    last_web_page_ = page_.address;
    return;
  }
  // An about: document the top document did not go to itself: a frame's doing. The engine
  // commits it without a response decision and without the web process sending a request,
  // so nothing could stop it before; the page the window had comes back at once.
  if (is_about(page_.address) && !same_document_address(page_.address, approved_) &&
      !last_web_page_.empty())
    program_load(last_web_page_);
}

bool NavigationGuard::load_failed(const char* uri, const GError* error) {
  if (view_ == nullptr) return false;
  // The load the web process held back: the page on screen stays, with no error page.
  if (g_strcmp0(uri, navigation_protocol::kHeldBackAddress) == 0) return true;
  if (error == nullptr ||
      !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI))
    return false;
  // An address the web view cannot show itself (mailto:, tel: and the like) that the top
  // document followed without announcing it: the hook decides where it goes. The page on
  // screen stays instead of an error page taking its place and its state with it.
  if (uri != nullptr && !same_document_address(uri, approved_)) (void)ask(uri);
  return true;
}

gboolean NavigationGuard::on_user_message(WebKitWebView*, WebKitUserMessage* message,
                                          gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), navigation_protocol::kHeldBack) != 0)
    return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
    return TRUE;
  try {
    static_cast<NavigationGuard*>(self)->held_back(g_variant_get_string(parameters, nullptr));
  } catch (...) {
    // The load stays stopped.
  }
  return TRUE;
}

void NavigationGuard::held_back(const std::string& uri) {
  // Only while the top document's load of it is under way: a frame's load of the very
  // address the top document shows is simply stopped.
  if (!page_.loading || view_ == nullptr) return;
  if (!ask(uri.c_str())) return;
  // The hook lets it load: load it as the top document's navigation.
  marks_.announce(uri, g_get_monotonic_time());
  webkit_web_view_load_uri(view_, uri.c_str());
}

GtkWidget* NavigationGuard::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                      gpointer self) {
  try {
    static_cast<NavigationGuard*>(self)->ask_new_window(action);
  } catch (...) {
    // Nothing opens either way.
  }
  // No window is ever opened for a request.
  return nullptr;
}

bool NavigationGuard::ask(const char* uri) {
  if (!navigation_) return true;
  try {
    // An address that does not parse is not put to the hook and does not load.
    if (std::optional<Url> url = Url::parse(uri != nullptr ? uri : "")) return navigation_(*url);
  } catch (...) {
  }
  return false;
}

void NavigationGuard::ask_new_window(WebKitNavigationAction* action) {
  if (!new_window_) return;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (!new_windows_.admit(request_source(referer_of(request), origin_of(page_.address)),
                          webkit_navigation_action_is_user_gesture(action), g_get_monotonic_time()))
    return;
  // A window opened without an address would show about:blank.
  std::string address = uri_of(request);
  if (address.empty()) address = "about:blank";
  if (std::optional<Url> url = Url::parse(address)) {
    NewWindowRequest details;
    details.opener_label = window_label_;
    (void)new_window_(*url, details);
  }
}

}  // namespace shell
