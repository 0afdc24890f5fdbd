/*
 * Turns failed loads into a local error page and drives the tries that follow. The failure paths
 * (load error, certificate, HTTP status, crash) meet in show(), which records the address in
 * target_, counts it in failures_, arms a one-shot timer and loads the error page. The timer, the
 * network monitor and a reload of the error page meet in retry(), which picks the next address.
 * Both move the view through go_to(), and committed() clears the state once another page is up.
 * Nothing is shown or tried before connect() has set view_ or after disconnect() has cleared it.
 */
#include "gtk/load_error_page.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string_view>
#include <utility>

#include "shell/core/url.hpp"

namespace shell {

namespace {

// A view that has loaded nothing has a null URI, so null is ruled out before the text is read.
bool names_web_address(const char* uri) { return uri != nullptr && is_web_address(uri); }

// Loads that end without a fault of the network or the server: the page on screen stays.
bool is_deliberate_end(const GError* error) {
  // A navigation ignored by decide_response() ends in a policy error. Were it let through, one
  // failure would reach show() twice, failures_ would be 2, and retry() would skip the failed
  // address for the start address.
  return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
         error->domain == WEBKIT_PLUGIN_ERROR ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

LoadErrorKind kind_of(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return LoadErrorKind::HostNotFound;
  if (error->domain == G_TLS_ERROR) return LoadErrorKind::Tls;
  if (error->domain == G_IO_ERROR) {
    // Error codes have a meaning only within their domain, so the code is looked at only once the
    // domain is known to be G_IO_ERROR.
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadErrorKind::Refused;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return LoadErrorKind::Offline;
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_PARTIAL_INPUT: return LoadErrorKind::Reset;
      case G_IO_ERROR_TIMED_OUT: return LoadErrorKind::TimedOut;
      default: break;
    }
  }
  return LoadErrorKind::Failed;
}

// The flags are a bit mask and several can be set: UNKNOWN_CA with EXPIRED gives "TLS certificate
// rejected: issuer not trusted, expired". With no known flag set the text ends in "unusable".
std::string certificate_problems(GTlsCertificateFlags errors) {
  static constexpr std::pair<GTlsCertificateFlags, const char*> kNames[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "issuer not trusted"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "issued for another host"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "not yet valid"},
      {G_TLS_CERTIFICATE_EXPIRED, "expired"},
      {G_TLS_CERTIFICATE_REVOKED, "revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "unusable"},
  };
  std::string text;
  for (const auto& [flag, name] : kNames) {
    if ((errors & flag) == 0) continue;
    text += text.empty() ? "" : ", ";
    text += name;
  }
  return "TLS certificate rejected: " + (text.empty() ? std::string("unusable") : text);
}

// Allocated in go_to() and freed in on_replace_done(). Its own reference keeps the view alive
// until the script's result has arrived.
struct PendingNavigation {
  GObjectRef<WebKitWebView> view;
  std::string address;
};

// The error page moves on by replacing itself, so that tries leave no trail of error pages in
// the window's history; when it cannot run the script, a plain load does the same.
void on_replace_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNavigation> pending(static_cast<PendingNavigation*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // This load does not go through guard_: go_to() has already announced the same address to it
  // before starting the script.
  if (error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    webkit_web_view_load_uri(pending->view.get(), pending->address.c_str());
}

}  // namespace

LoadErrorPage::LoadErrorPage(std::string page, std::string start_address, const PageState& record,
                             NavigationGuard& guard)
    : page_(std::move(page)),
      start_address_(std::move(start_address)),
      record_(record),
      guard_(guard) {}

LoadErrorPage::~LoadErrorPage() { disconnect(); }

// With an empty page_ view_ stays null, which turns the other methods off. The view is held
// without a reference and the signals carry a bare `this`, so disconnect() must run while the view
// still exists.
void LoadErrorPage::connect(WebKitWebView* view) {
  if (page_.empty()) return;
  view_ = view;
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  monitor_ = GObjectRef<GNetworkMonitor>::share(g_network_monitor_get_default());
  g_signal_connect(monitor_.get(), "network-changed", G_CALLBACK(on_network_changed), this);
}

void LoadErrorPage::disconnect() {
  stop_timer();
  if (monitor_) {
    g_signal_handlers_disconnect_by_data(monitor_.get(), this);
    monitor_.reset();
  }
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  view_ = nullptr;
}

bool LoadErrorPage::load_failed(const char* uri, const GError* error) {
  if (view_ == nullptr || error == nullptr || !names_web_address(uri) || is_deliberate_end(error))
    return false;
  show(LoadError{kind_of(error), error->message}, uri);
  return true;
}

gboolean LoadErrorPage::on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                      GTlsCertificateFlags errors, gpointer self) {
  // No exception is ever made for the certificate: the page does not load.
  auto* page = static_cast<LoadErrorPage*>(self);
  // An exception must not pass through the C code that emits the signal. FALSE leaves the failure
  // to the default handling.
  try {
    if (!names_web_address(uri)) return FALSE;
    page->show(LoadError{LoadErrorKind::Tls, certificate_problems(errors)}, uri);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

bool LoadErrorPage::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (view_ == nullptr) return false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_response(decision);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !showing_error_page()) return false;
  // The error page reloaded (its button, the reload keys): that is a try, now.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD)
    return false;
  // Letting the reload run would only bring the error page back, so it is dropped and retry() goes
  // to the address being tried.
  webkit_policy_decision_ignore(decision);
  retry();
  return true;
}

bool LoadErrorPage::decide_response(WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  // Only the top document counts: a 503 for an image or a frame leaves the page alone.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return false;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  const int status = static_cast<int>(webkit_uri_response_get_status_code(response));
  const char* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
  if (!is_unavailable_status(status) || !names_web_address(uri)) return false;
  // The server's own answer is not shown: the error page takes its place.
  webkit_policy_decision_ignore(decision);
  show(LoadError{LoadErrorKind::Unavailable, "HTTP " + std::to_string(status)}, uri);
  return true;
}

void LoadErrorPage::committed() {
  // The error page's own commit also arrives here, and it must keep the timer and the count. This
  // relies on record_ already describing the page that was committed.
  if (view_ == nullptr || showing_error_page()) return;
  // A page other than the error page is shown: nothing is tried again.
  stop_timer();
  target_.clear();
  failures_ = 0;
}

void LoadErrorPage::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  auto* page = static_cast<LoadErrorPage*>(self);
  try {
    if (available && !page->target_.empty()) page->retry();
  } catch (...) {
    // The timer tries again.
  }
}

gboolean LoadErrorPage::on_retry_timer(gpointer self) {
  auto* page = static_cast<LoadErrorPage*>(self);
  // This timer ends when the callback returns, so its id is forgotten first; otherwise
  // stop_timer() inside retry() would remove the source while it is running.
  page->timer_ = 0;
  try {
    page->retry();
  } catch (...) {
    // The button and the network monitor still try.
  }
  return G_SOURCE_REMOVE;
}

void LoadErrorPage::show_crashed(WebKitWebProcessTerminationReason reason) {
  if (view_ == nullptr) return;
  const char* uri = webkit_web_view_get_uri(view_);
  // When the error page itself crashed, the view's URI is the local page, so the address already
  // in target_ is kept as the failed one.
  std::string failed = showing_error_page() || !names_web_address(uri) ? target_ : std::string(uri);
  if (failed.empty()) return;
  std::string detail = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                           ? "the web process exceeded its memory limit"
                           : "the web process crashed";
  show(LoadError{LoadErrorKind::Crashed, std::move(detail)}, failed);
}

void LoadErrorPage::show(const LoadError& error, const std::string& failed_uri) {
  if (view_ == nullptr) return;
  // Counted before the delay is worked out, so the first failure asks for the delay of try 1, not
  // 0.
  ++failures_;
  target_ = failed_uri;
  const int delay = retry_delay_seconds(failures_);
  // At most one timer is pending: a second failure before the first timer fires replaces it.
  stop_timer();
  timer_ = g_timeout_add_seconds(static_cast<guint>(delay), on_retry_timer, this);
  go_to(load_error_address(page_, error, delay));
}

void LoadErrorPage::retry() {
  if (view_ == nullptr || target_.empty()) return;
  stop_timer();
  // The failed address once; then the start address, which a page cannot choose.
  go_to(failures_ <= 1 ? target_ : start_address_);
}

void LoadErrorPage::go_to(const std::string& address) {
  if (!showing_error_page()) {
    guard_.program_load(address);
    return;
  }
  // The guard is told first, because the script runs later in the web process and its navigation
  // comes back as one started by a page.
  guard_.expect_program_navigation(address);
  // Dumping the address as JSON yields a quoted and escaped string literal, so a quote or
  // backslash in it cannot end the argument early.
  std::string script = "location.replace(" + nlohmann::json(address).dump() + ")";
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      on_replace_done, new PendingNavigation{GObjectRef<WebKitWebView>::share(view_), address});
}

void LoadErrorPage::stop_timer() {
  // Zero means no timer is pending; it is not a valid source id to remove.
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

}  // namespace shell
