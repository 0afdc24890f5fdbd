#include "gtk/permission_prompt.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "gtk/gobject_ref.hpp"
#include "shell/unique_fd.hpp"
#include "shell/url.hpp"

namespace shell {

namespace {

constexpr const char* kStoreFile = "permissions.json";
constexpr const char* kStoreTemporary = "permissions.json.new";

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

std::string read_store(const std::string& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return {};
  UniqueFd file(::openat(dir.get(), kStoreFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(file.get(), buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    text.append(buffer, static_cast<std::size_t>(length));
    if (text.size() > (1u << 20)) return {};  // not ours
  }
  return text;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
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
  if (prompts_) store_ = PermissionStore::parse(read_store(data_folder_));
}

PermissionPrompt::~PermissionPrompt() { disconnect(); }

void PermissionPrompt::connect(GtkWidget* toplevel, WebKitWebView* view) {
  toplevel_ = toplevel;
  view_ = view;
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
}

void PermissionPrompt::disconnect() {
  // Open questions are refused; their dialogs go.
  std::set<GtkWidget*> dialogs = std::move(dialogs_);
  for (GtkWidget* dialog : dialogs) gtk_widget_destroy(dialog);
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  view_ = nullptr;
  toplevel_ = nullptr;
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
  std::optional<Url> page = Url::parse(page_.address);
  const bool may_ask =
      prompts_ && page && page->scheme() == "https" && page->hostname() == prompts_->host;
  if (!may_ask) {
    webkit_permission_request_deny(request);
    return;
  }
  const std::string origin = page->origin();
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    const bool any = store_.answer(origin, PermissionKind::Microphone).value_or(false) ||
                     store_.answer(origin, PermissionKind::Camera).value_or(false) ||
                     store_.answer(origin, PermissionKind::MicrophoneAndCamera).value_or(false);
    any ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
    return;
  }
  std::optional<PermissionKind> kind = kind_of(request);
  if (!kind) {
    webkit_permission_request_deny(request);
    return;
  }
  if (std::optional<bool> known = store_.answer(origin, *kind)) {
    *known ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
    return;
  }
  ask(request, *kind, origin);
}

void PermissionPrompt::ask(WebKitPermissionRequest* request, PermissionKind kind,
                           const std::string& origin) {
  const std::string question = prompts_->question(kind, prompts_->host);
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(toplevel_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), prompts_->host.c_str());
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
      allowed ? webkit_permission_request_allow(pending->request.get())
              : webkit_permission_request_deny(pending->request.get());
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
  // The folder is the web view's data folder; it exists once a page has loaded.
  UniqueFd dir(::open(data_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return;  // the answer holds for this run only
  const std::string text = store_.serialize();
  ::unlinkat(dir.get(), kStoreTemporary, 0);
  UniqueFd file(::openat(dir.get(), kStoreTemporary,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return;
  if (!write_all(file.get(), text) || ::fsync(file.get()) != 0) {
    ::unlinkat(dir.get(), kStoreTemporary, 0);
    return;
  }
  file.reset();
  if (::renameat(dir.get(), kStoreTemporary, dir.get(), kStoreFile) != 0) {
    ::unlinkat(dir.get(), kStoreTemporary, 0);
    return;
  }
  ::fsync(dir.get());
}

}  // namespace shell
