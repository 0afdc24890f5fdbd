/*
 * Turns signals of the web view, the isolated world's script messages, network changes and a timer
 * into plain event values, hands them to the page policy and carries out what it answers. The free
 * functions translate WebKit, libsoup and GLib data. Nearly every event then takes the same path:
 * a signal lambda, a small method, a policy call stamped with now(), and carry_out(), which
 * settles the engine's decision and runs the listed actions. Scripts must be added before the view
 * exists, connect() must come before start(), and disconnect() ends all callbacks that hold this
 * object.
 */
#include "gtk/page/page_feed.hpp"

#include <libsoup/soup.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "core/download_notice.hpp"
#include "core/navigation_protocol.hpp"
#include "gtk/bridge/bridge_scripts.hpp"
#include "gtk/injected_scripts.hpp"

namespace shell {

namespace {

using navigation_protocol::kAnnounceHandler;
using navigation_protocol::kClickHandler;

// The isolated world's report of where the user's input went (permission_asker.js).
constexpr const char* kInputHandler = "shellPermissionInput";

// Microseconds from the monotonic clock, so a change of the system's date cannot shorten or
// stretch the spans between events. The times handed to the policy here all come from it and can
// be compared with each other, but not with wall-clock times.
std::int64_t now() { return g_get_monotonic_time(); }

// ---- The engine's words into the policy's ----

std::string uri_of(WebKitURIRequest* request) {
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // A std::string must not be made from a null pointer, so a missing request or address reads as
  // the empty string.
  return uri != nullptr ? uri : "";
}

// Keeps an absent header apart from one that is present but empty: the first gives nullopt, the
// second an empty string. new_window() relies on this for the Referer.
std::optional<std::string> header_of(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers =
      request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The view has no address before its first load; that reads as the empty string too.
std::string view_address(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// Carries two addresses that are easily confused: `address` is where the navigation wants to go,
// `view_address` is what the view reports at the moment of asking.
NavigationAsked navigation_of(WebKitWebView* view, WebKitNavigationAction* action) {
  NavigationAsked event;
  event.address = uri_of(webkit_navigation_action_get_request(action));
  event.view_address = view_address(view);
  event.redirect = webkit_navigation_action_is_redirect(action);
  event.user_gesture = webkit_navigation_action_is_user_gesture(action);
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  event.back_forward = type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
  event.reload = type == WEBKIT_NAVIGATION_TYPE_RELOAD;
  return event;
}

// WebKit turns a frame's load into a download when the view cannot show the answer's type
// or the answer is an attachment.
bool becomes_download(WebKitResponsePolicyDecision* decision) {
  // An unsupported type settles it without looking at the headers, so an answer without any
  // headers can still count as a download.
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  // On success libsoup allocates the disposition string, which is why it is freed below; on
  // failure there is nothing to free. The comparison ignores case, so "Attachment" counts and
  // "inline" does not.
  if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  const bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

// Describes an answer whose headers have arrived. A missing response gives status 0, which is no
// HTTP status. The download question is put only for loads that are not the top document's, so
// `becomes_download` is false for a top document even when its answer is an attachment.
ResponseAsked response_of(WebKitResponsePolicyDecision* decision) {
  ResponseAsked event;
  event.address = uri_of(webkit_response_policy_decision_get_request(decision));
  event.top_document = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  event.status =
      response != nullptr ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
  event.becomes_download = !event.top_document && becomes_download(decision);
  return event;
}

// Loads that end without a fault of the network or the server: the page on screen stays.
bool is_deliberate_end(const GError* error) {
  // The first three domains count whole, whatever their code. In the network and I/O domains only
  // a cancellation is deliberate; other codes there are real faults.
  return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
         error->domain == WEBKIT_PLUGIN_ERROR ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The domain must be compared before the code, since the same number means different things in
// different domains. Whatever is not listed ends as Failed: for example G_IO_ERROR_TIMED_OUT gives
// TimedOut, while an I/O code without a case leaves the switch and falls through to the last line.
LoadErrorKind fault_of(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return LoadErrorKind::HostNotFound;
  if (error->domain == G_TLS_ERROR) return LoadErrorKind::Tls;
  if (error->domain == G_IO_ERROR) {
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

// `event.error` is filled for a Fault only, so a reader has to look at `failure` first. A load
// that ends without an error object counts as deliberate.
LoadFailed failure_of(const char* uri, const GError* error, bool still_loading) {
  LoadFailed event;
  event.address = uri != nullptr ? uri : "";
  event.still_loading = still_loading;
  if (error == nullptr) {
    event.failure = LoadFailure::Deliberate;
  } else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
    // Has to be tested before is_deliberate_end(), which accepts the whole policy error domain and
    // would swallow this code as a deliberate end.
    event.failure = LoadFailure::CannotShow;
  } else if (is_deliberate_end(error)) {
    event.failure = LoadFailure::Deliberate;
  } else {
    event.failure = LoadFailure::Fault;
    event.error = LoadError{fault_of(error), error->message};
  }
  return event;
}

// Lists the problems in the order of the table, not of the flag values. With UNKNOWN_CA and
// EXPIRED set, the first match adds "issuer not trusted", the second finds text there and adds ",
// expired", giving "TLS certificate rejected: issuer not trusted, expired". When no flag of the
// table is set the text stays empty and "unusable" stands in, so the message never ends at the
// colon.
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

// Names the kind of a request, or nullopt for one that permission_requested() is to deny. A device
// list request also gives nullopt here, so the caller must recognise that one by itself.
std::optional<PermissionKind> permission_kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::Clipboard;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::PointerLock;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::MediaKeySystem;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Screen capture arrives as the same request type as microphone and camera, so it is sorted
    // out first and gets a kind of its own.
    if (webkit_user_media_permission_is_for_display_device(media))
      return PermissionKind::ScreenCapture;
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    // Both devices in one request make a single kind. This test must stay ahead of the single
    // ones, or a request for microphone and camera would be taken for the microphone alone.
    if (audio && video) return PermissionKind::MicrophoneAndCamera;
    if (audio) return PermissionKind::Microphone;
    if (video) return PermissionKind::Camera;
  }
  // Storage access (asked by frames of other sites), media plug-in installs and anything newer.
  return std::nullopt;
}

// Any page value but a string gives nullopt, and the callers then skip the message instead of
// working with a converted number or object.
std::optional<std::string> string_of(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return std::nullopt;
  g_autofree gchar* text = jsc_value_to_string(value);
  return std::string(text != nullptr ? text : "");
}

// ---- The settings and scripts the policy's events need ----

void set_feature(WebKitSettings* settings, const char* identifier, gboolean enabled) {
  // The list is searched by identifier. An engine that does not know the identifier matches
  // nothing, and the settings stay as they are without an error. The list is ours to release; its
  // features belong to it and are not released one by one.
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
  // an address the navigation rule sends to the browser.
  set_feature(settings, "LinkPreconnect", FALSE);
}

// ---- Carrying out ----

struct PendingReplace {
  // The script's end is reported later, when the PageFeed may be gone. This reference keeps the
  // view alive until then, and the address is a copy, so on_replace_done() needs nothing of the
  // PageFeed.
  GObjectRef<WebKitWebView> view;
  std::string address;
};

// When the error page cannot run the script that replaces it, a plain load does the same.
void on_replace_done(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the object program_load() allocated, so it is freed on every way out of this
  // callback.
  std::unique_ptr<PendingReplace> pending(static_cast<PendingReplace*>(data));
  firewall("the error page's try", [&] {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A cancelled evaluation is no failure of the script, so it starts no second load.
    if (error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      webkit_web_view_load_uri(pending->view.get(), pending->address.c_str());
  });
}

}  // namespace

PageFeed::PageFeed(PagePolicy& policy, std::string window_label, NewWindowHook new_window,
                   PermissionPrompt& permissions, std::shared_ptr<WindowNotice> notice)
    : policy_(policy),
      window_label_(std::move(window_label)),
      new_window_(std::move(new_window)),
      permissions_(permissions),
      notice_(std::move(notice)) {}

// The signal lambdas and the timer hold `this`, so they have to go before the members do. A second
// disconnect() after an explicit one finds nothing left to undo.
PageFeed::~PageFeed() { disconnect(); }

// The names given to the scripts must be the ones handlers() lists, and the world must be the
// same, or the messages find no receiver. The input script is added under the same condition under
// which handlers() lists its name and connect() listens to it.
void PageFeed::add_scripts(WebKitUserContentManager* scripts) const {
  // Announces each navigation of the top document, and the user's clicks there.
  injected::add_to_top_frame(
      scripts,
      injected::call(injected::navigation_announce_js(),
                     {{"handlerName", kAnnounceHandler},
                      {"clickHandlerName", kClickHandler},
                      {"clickQuietMs", navigation_protocol::kClickReportQuietMs}}),
      bridge::kWorldName);
  // Tells where the user's input may have gone, for permission requests.
  if (policy_.puts_permissions())
    injected::add_to_top_frame(
        scripts, injected::call(injected::permission_asker_js(), {{"handlerName", kInputHandler}}),
        bridge::kWorldName);
}

void PageFeed::connect(WebKitUserContentManager* scripts, WebKitWebView* view) {
  view_ = view;
  prepare_settings(webkit_web_view_get_settings(view));
  scripts_ = GObjectRef<WebKitUserContentManager>::share(scripts);
  for (const char* handler : handlers())
    webkit_user_content_manager_register_script_message_handler_in_world(scripts, handler,
                                                                         bridge::kWorldName);
  using Message = void(WebKitUserContentManager*, WebKitJavascriptResult*);
  // The handler's name is the signal's detail, so each connection receives the messages of its own
  // handler only.
  const std::string announce = std::string("script-message-received::") + kAnnounceHandler;
  const std::string click = std::string("script-message-received::") + kClickHandler;
  const std::string input = std::string("script-message-received::") + kInputHandler;
  // Unannounced, a load of the top document is held back in the web process instead.
  connections_.push_back(
      connect_signal<Message>(scripts, announce.c_str(), "the top document's announcement",
                              [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
                                if (std::optional<std::string> address = string_of(result))
                                  policy_.navigation_announced(*address, now());
                              }));
  connections_.push_back(
      connect_signal<Message>(scripts, click.c_str(), "the top document's click",
                              [this](WebKitUserContentManager*, WebKitJavascriptResult*) {
                                policy_.top_document_clicked(now());
                              }));
  if (policy_.puts_permissions())
    connections_.push_back(connect_signal<Message>(
        scripts, input.c_str(), "the top document's input facts",
        [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
          if (std::optional<std::string> facts = string_of(result)) policy_.input_seen(*facts);
        },
        // Facts that cannot be read count as input gone elsewhere.
        [this](WebKitUserContentManager*, WebKitJavascriptResult*) { policy_.input_seen(""); }));

  connections_.push_back(
      connect_signal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
          view, "decide-policy", "judging a navigation",
          [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
            // TRUE tells WebKit that the decision has been dealt with; FALSE leaves it to the
            // engine's default handling.
            return decide(decision, type) ? TRUE : FALSE;
          },
          // Nothing loads.
          [](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
          }));
  connections_.push_back(connect_signal<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed", "recording the page",
      [this](WebKitWebView*, WebKitLoadEvent event) { load_changed(event); },
      // No record is no grant: until the next commit nothing is judged allowed.
      [this](WebKitWebView*, WebKitLoadEvent) { policy_.forget_page(); }));
  // On a fault the engine's own error text stands in (the fallback's FALSE).
  connections_.push_back(connect_signal<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
      view, "load-failed", "a failed load",
      [this](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error) {
        return load_failed(uri, error) ? TRUE : FALSE;
      }));
  connections_.push_back(
      connect_signal<gboolean(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags)>(
          view, "load-failed-with-tls-errors", "a certificate's failure",
          [this](WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors) {
            // Certificate failures have a signal of their own that brings flags instead of a
            // GError, so they do not pass through failure_of().
            return certificate_failed(uri, errors) ? TRUE : FALSE;
          }));
  // On a fault the window stays blank until the user closes it.
  connections_.push_back(connect_signal<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
      view, "web-process-terminated", "the web process's end",
      [this](WebKitWebView*, WebKitWebProcessTerminationReason reason) { process_ended(reason); }));
  connections_.push_back(connect_signal<gboolean(WebKitWebView*, WebKitUserMessage*)>(
      view, "user-message-received", "a held-back load",
      [this](WebKitWebView*, WebKitUserMessage* message) {
        return user_message(message) ? TRUE : FALSE;
      },
      // The load stays stopped.
      [](WebKitWebView*, WebKitUserMessage* message) {
        // Claims only the held-back message, as user_message() does; a message of another name
        // stays free for other handlers.
        return g_strcmp0(webkit_user_message_get_name(message), navigation_protocol::kHeldBack) == 0
                   ? TRUE
                   : FALSE;
      }));
  // No window is ever opened for a request, whatever happens.
  connections_.push_back(connect_signal<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
      view, "create", "a request for a new window",
      [this](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
        new_window(action);
        // A null widget tells WebKit that no view was made for the request. Whether the address
        // opens anywhere else is decided through new_window() and its actions.
        return nullptr;
      }));
  connections_.push_back(connect_signal<gboolean(WebKitWebView*, WebKitPermissionRequest*)>(
      view, "permission-request", "a permission request",
      [this](WebKitWebView*, WebKitPermissionRequest* request) {
        permission_requested(request);
        // TRUE keeps the engine from answering by itself. The request may still be open at this
        // point, waiting for the user in a dialog.
        return TRUE;
      },
      [](WebKitWebView*, WebKitPermissionRequest* request) {
        webkit_permission_request_deny(request);
        return TRUE;
      }));

  if (policy_.has_error_page()) {
    // Listened to only when there is an error page whose tries the network's return can hasten.
    // The signal also fires when the network goes away, so only `available` reaches the policy.
    monitor_ = GObjectRef<GNetworkMonitor>::share(g_network_monitor_get_default());
    // On a fault the timer tries again.
    connections_.push_back(connect_signal<void(GNetworkMonitor*, gboolean)>(
        monitor_.get(), "network-changed", "the network's return",
        [this](GNetworkMonitor*, gboolean available) {
          if (available) carry_out(policy_.network_available(now()));
        }));
  }
}

// The timer and the signals go first, so no callback can run while the rest is taken down and
// view_ is already null. The handlers are unregistered from the same list connect() registered, so
// the policy's answer to puts_permissions() has to be the same at both times. Without a stored
// content manager that step is skipped, which makes repeated calls harmless.
void PageFeed::disconnect() {
  try_timer_.stop();
  connections_.clear();
  monitor_.reset();
  if (scripts_) {
    for (const char* handler : handlers())
      webkit_user_content_manager_unregister_script_message_handler_in_world(
          scripts_.get(), handler, bridge::kWorldName);
    scripts_.reset();
  }
  view_ = nullptr;
}

std::vector<const char*> PageFeed::handlers() const {
  std::vector<const char*> names{kAnnounceHandler, kClickHandler};
  if (policy_.puts_permissions()) names.push_back(kInputHandler);
  return names;
}

// Needs connect() first: without a view program_load() returns at once and the first load would be
// lost.
void PageFeed::start() { carry_out(policy_.start(now())); }

// The type tells which subclass the decision object is, and the casts below rely on it. The result
// is that of carry_out(): true when the decision is not to be left to the engine.
bool PageFeed::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      return carry_out(policy_.navigation_asked(navigation_of(view_, action), now()), decision);
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return carry_out(
          policy_.response_asked(response_of(WEBKIT_RESPONSE_POLICY_DECISION(decision)), now()),
          decision);
    default: return false;  // a new window's: the request comes as "create"
  }
}

void PageFeed::load_changed(WebKitLoadEvent event) {
  switch (event) {
    // The start and the finish only update the policy's record and yield no actions; the commit is
    // the one stage here whose answer is carried out.
    case WEBKIT_LOAD_STARTED: policy_.load_started(); return;
    case WEBKIT_LOAD_REDIRECTED: return;
    // The address the document was loaded from, its redirects included; pushState later
    // changes the view's address, never the policy's record.
    case WEBKIT_LOAD_COMMITTED: carry_out(policy_.committed(view_address(view_), now())); return;
    case WEBKIT_LOAD_FINISHED: policy_.load_finished(); return;
  }
}

// True keeps the engine from putting its own error text on screen, because the policy has taken
// the failure over.
bool PageFeed::load_failed(const char* uri, const GError* error) {
  // A load that replaced the failed one may be under way already.
  return carry_out(
      policy_.load_failed(failure_of(uri, error, webkit_web_view_is_loading(view_)), now()));
}

bool PageFeed::certificate_failed(const char* uri, GTlsCertificateFlags errors) {
  return carry_out(
      policy_.certificate_failed(uri != nullptr ? uri : "", certificate_problems(errors), now()));
}

void PageFeed::process_ended(WebKitWebProcessTerminationReason reason) {
  // An end the program itself asked for is no crash, so the policy hears nothing and starts no
  // recovery.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  ProcessEnded event;
  // Of the remaining reasons only the memory limit is told apart; a plain crash arrives with this
  // flag false.
  event.exceeded_memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
  event.view_address = view_address(view_);
  carry_out(policy_.process_ended(event, now()));
}

bool PageFeed::user_message(WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), navigation_protocol::kHeldBack) != 0)
    return false;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Reading a string out of a variant of another type is an error in GLib, so the type is checked
  // first. A held-back message without a string is still claimed by the return below, but the
  // policy is not told of it.
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
    carry_out(policy_.held_back(g_variant_get_string(parameters, nullptr), now()));
  return true;
}

void PageFeed::new_window(WebKitNavigationAction* action) {
  // Without a hook there is nobody to open anything, so the request ends here and the policy is
  // not asked.
  if (!new_window_) return;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  NewWindowAsked event;
  event.address = uri_of(request);
  event.referer = header_of(request, "Referer");
  event.user_gesture = webkit_navigation_action_is_user_gesture(action);
  carry_out(policy_.new_window_asked(event, now()));
}

// Each request ends in one of two ways: it is denied here, or it goes to the prompt, which takes
// over the duty to answer. A device list has no PermissionKind and travels as nullopt, for the
// policy as well as for the prompt.
void PageFeed::permission_requested(WebKitPermissionRequest* request) {
  const bool device_list = WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
  const std::optional<PermissionKind> kind = permission_kind_of(request);
  std::optional<std::string> origin;
  // An unknown kind that is no device list never reaches the policy: `origin` stays empty and the
  // request is denied below. The same happens when the policy names no origin for the asker.
  if (device_list || kind) origin = policy_.permission_asker(device_list ? std::nullopt : kind);
  if (!origin) {
    webkit_permission_request_deny(request);
    return;
  }
  permissions_.put(request, device_list ? std::nullopt : kind, *origin);
}

// The refused decision is ignored before the actions run, so a load started by an action comes
// after the refused one has been dropped. The actions run whatever the verdict: with Proceed and
// one action, the action is carried out and the result is still false. For an event without a
// decision the verdict shows only in the result.
bool PageFeed::carry_out(const PageAnswer& answer, WebKitPolicyDecision* decision) {
  if (answer.verdict == Verdict::Refuse && decision != nullptr)
    webkit_policy_decision_ignore(decision);
  for (const PageAction& action : answer.actions) carry_out(action);
  return answer.verdict != Verdict::Proceed;
}

void PageFeed::carry_out(const PageAction& action) {
  using Kind = PageAction::Kind;
  switch (action.kind) {
    case Kind::LoadAsProgram:
    case Kind::ReplaceAsProgram:
    case Kind::LoadAsTopDocument:
    case Kind::Reload: program_load(action); return;
    case Kind::TellPlaced: tell_web_process(navigation_protocol::kPlaced, action.address); return;
    case Kind::TellUnplaced:
      tell_web_process(navigation_protocol::kUnplaced, action.address);
      return;
    case Kind::ScheduleTry:
      // When the timer fires, the policy's answer comes back through carry_out() and may schedule
      // the next try, so a series of tries keeps itself going. The callback holds `this`, which is
      // why disconnect() stops the timer.
      try_timer_.start(static_cast<unsigned>(action.seconds), "the error page's try",
                       [this] { carry_out(policy_.try_due(now())); });
      return;
    case Kind::CancelTry: try_timer_.stop(); return;
    case Kind::OpenElsewhere: {
      // An address that cannot be parsed opens nothing. The label tells the hook which window the
      // request came from.
      if (std::optional<Url> url = Url::parse(action.address)) {
        NewWindowRequest details;
        details.opener_label = window_label_;
        (void)new_window_(*url, details);
      }
      return;
    }
    case Kind::DownloadRefused: notice_->show(GTK_MESSAGE_WARNING, download_refused_text()); return;
  }
}

void PageFeed::program_load(const PageAction& action) {
  // After disconnect(), or before connect(), there is no view, and the load is dropped.
  if (view_ == nullptr) return;
  switch (action.kind) {
    case PageAction::Kind::Reload: webkit_web_view_reload(view_); return;
    case PageAction::Kind::ReplaceAsProgram: {
      // location.replace() puts the new page in the error page's place in the history, so going
      // back does not lead to the error page. Dumping the address as JSON makes it one quoted
      // string literal: a double quote inside becomes \" and cannot end the literal early.
      const std::string script = "location.replace(" + nlohmann::json(action.address).dump() + ")";
      webkit_web_view_evaluate_javascript(
          view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
          on_replace_done,
          new PendingReplace{GObjectRef<WebKitWebView>::share(view_), action.address});
      return;
    }
    // Serves LoadAsProgram and LoadAsTopDocument alike; they differ for the policy, not in how the
    // view is loaded.
    default: webkit_web_view_load_uri(view_, action.address.c_str()); return;
  }
}

// Sent without a callback, so neither a reply nor a failed delivery is noticed here. The new
// variant and the new message are floating references taken over by the calls they are passed to,
// so there is nothing to release.
void PageFeed::tell_web_process(const char* message_name, const std::string& address) {
  WebKitUserMessage* message =
      webkit_user_message_new(message_name, g_variant_new_string(address.c_str()));
  webkit_web_view_send_message_to_page(view_, message, nullptr, nullptr, nullptr);
}

}  // namespace shell
