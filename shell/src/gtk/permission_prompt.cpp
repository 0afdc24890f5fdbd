#include "gtk/permission_prompt.hpp"

#include <utility>

#include "gtk/bridge_scripts.hpp"
#include "gtk/injected_scripts.hpp"
#include "posix/permission_file.hpp"
#include "shell/core/url.hpp"

namespace shell {

namespace {

constexpr const char* kInputHandler = "shellPermissionInput";

std::optional<PermissionKind> kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::Clipboard;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::PointerLock;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::MediaKeySystem;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media))
      return PermissionKind::ScreenCapture;
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) return PermissionKind::MicrophoneAndCamera;
    if (audio) return PermissionKind::Microphone;
    if (video) return PermissionKind::Camera;
  }
  // Storage access (asked by frames of other sites), media plug-in installs and anything newer.
  return std::nullopt;
}

void answer(WebKitPermissionRequest* request, bool allowed) {
  allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
}

std::string host_of(const std::string& origin) {
  std::optional<Url> url = Url::parse(origin);
  return url ? url->hostname() : origin;
}

}  // namespace

struct PermissionPrompt::Pending {
  PermissionPrompt* owner;
  GObjectRef<WebKitPermissionRequest> request;
  PermissionKind kind;
  std::string origin;
  bool answered = false;
};

PermissionPrompt::PermissionPrompt(std::optional<PermissionPrompts> prompts,
                                   std::string data_folder, const PageState& page)
    : prompts_(std::move(prompts)), data_folder_(std::move(data_folder)), page_(page) {
  if (prompts_) store_ = PermissionStore::parse(read_permission_file(data_folder_));
}

PermissionPrompt::~PermissionPrompt() { disconnect(); }

void PermissionPrompt::add_scripts(WebKitUserContentManager* scripts) const {
  if (!prompts_) return;
  injected::add_to_top_frame(
      scripts, injected::call(injected::permission_asker_js(), {{"handlerName", kInputHandler}}),
      bridge::kWorldName);
}

void PermissionPrompt::connect(GtkWidget* toplevel, WebKitUserContentManager* scripts,
                               WebKitWebView* view) {
  toplevel_ = toplevel;
  view_ = view;
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
  if (!prompts_) return;
  scripts_ = GObjectRef<WebKitUserContentManager>::share(scripts);
  webkit_user_content_manager_register_script_message_handler_in_world(scripts, kInputHandler,
                                                                       bridge::kWorldName);
  const std::string signal = std::string("script-message-received::") + kInputHandler;
  g_signal_connect(scripts, signal.c_str(), G_CALLBACK(on_input_facts), this);
}

void PermissionPrompt::disconnect() {
  // Open questions are refused; their dialogs go.
  std::set<GtkWidget*> dialogs = std::move(dialogs_);
  for (GtkWidget* dialog : dialogs) gtk_widget_destroy(dialog);
  if (scripts_) {
    g_signal_handlers_disconnect_by_data(scripts_.get(), this);
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        scripts_.get(), kInputHandler, bridge::kWorldName);
    scripts_.reset();
  }
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  view_ = nullptr;
  toplevel_ = nullptr;
}

void PermissionPrompt::committed() {
  input_facts_ = InputFacts{};  // a new document has seen no input yet
}

void PermissionPrompt::on_input_facts(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                      gpointer self) {
  try {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    g_autofree gchar* text = jsc_value_to_string(value);
    // Facts that do not read count as input gone elsewhere.
    static_cast<PermissionPrompt*>(self)->input_facts_ =
        InputFacts::parse(text != nullptr ? text : "").value_or(InputFacts{false, true});
  } catch (...) {
    static_cast<PermissionPrompt*>(self)->input_facts_ = InputFacts{false, true};
  }
}

gboolean PermissionPrompt::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                                 gpointer self) {
  try {
    static_cast<PermissionPrompt*>(self)->decide(request);
  } catch (...) {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void PermissionPrompt::decide(WebKitPermissionRequest* request) {
  const bool device_info = WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
  const std::optional<PermissionKind> kind = kind_of(request);
  std::optional<std::string> origin;
  if (prompts_ && (device_info || kind))
    origin = asking_origin(prompts_->origin, page_.address, input_facts_, kind);
  if (!origin) {
    webkit_permission_request_deny(request);
    return;
  }
  if (device_info) {
    const bool any = store_.answer(*origin, PermissionKind::Microphone).value_or(false) ||
                     store_.answer(*origin, PermissionKind::Camera).value_or(false) ||
                     store_.answer(*origin, PermissionKind::MicrophoneAndCamera).value_or(false);
    answer(request, any);
    return;
  }
  if (std::optional<bool> known = store_.answer(*origin, *kind)) {
    answer(request, *known);
    return;
  }
  ask(request, *kind, *origin);
}

void PermissionPrompt::ask(WebKitPermissionRequest* request, PermissionKind kind,
                           const std::string& origin) {
  const std::string host = host_of(origin);
  const std::string question = prompts_->question(kind, host);
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(toplevel_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), host.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), prompts_->deny_label.c_str(), GTK_RESPONSE_REJECT,
                         prompts_->allow_label.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  auto* pending =
      new Pending{this, GObjectRef<WebKitPermissionRequest>::share(request), kind, origin};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroyed), pending);
  dialogs_.insert(dialog);
  gtk_widget_show_all(dialog);
}

void PermissionPrompt::on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  try {
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
      const bool allowed = response == GTK_RESPONSE_ACCEPT;
      pending->answered = true;
      answer(pending->request.get(), allowed);
      pending->owner->remember(pending->origin, pending->kind, allowed);
    }
  } catch (...) {
    // The request is refused when the dialog goes.
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void PermissionPrompt::on_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (!pending->answered) webkit_permission_request_deny(pending->request.get());
  pending->owner->dialogs_.erase(dialog);
  delete pending;
}

void PermissionPrompt::remember(const std::string& origin, PermissionKind kind, bool allowed) {
  store_.remember(origin, kind, allowed);
  save();
}

void PermissionPrompt::save() const {
  // The folder is the web view's data folder; it exists once a page has loaded. When the file
  // cannot be written, the answer holds for this run only.
  Result<void> saved = write_permission_file(data_folder_, store_.serialize());
  if (!saved) g_printerr("the permission answers were not kept: %s\n", saved.error().c_str());
}

}  // namespace shell
