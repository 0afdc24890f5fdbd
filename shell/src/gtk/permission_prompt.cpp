/*
 * Settles WebKit permission requests from kept answers, or through a modal dialog when there is
 * none. A request enters at put, which denies it, answers it from the store or hands it to ask.
 * From there a heap-allocated Pending carries it through the dialog's two signals: "response"
 * records a choice, and "destroy" denies what is still unanswered and frees the Pending. So every
 * way a dialog can go ends in the same cleanup.
 */
#include "gtk/permission_prompt.hpp"

#include <utility>

#include "posix/permission_file.hpp"
#include "shell/core/url.hpp"

namespace shell {

namespace {

void answer(WebKitPermissionRequest* request, bool allowed) {
  allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
}

// An origin that does not parse is shown whole, so the question still names who is asking.
std::string host_of(const std::string& origin) {
  std::optional<Url> url = Url::parse(origin);
  return url ? url->hostname() : origin;
}

}  // namespace

// One open question, shared by both signal handlers of its dialog and deleted by
// on_dialog_destroyed alone. It holds the request because the user answers long after put has
// returned.
struct PermissionPrompt::Pending {
  PermissionPrompt* owner;
  GObjectRef<WebKitPermissionRequest> request;
  PermissionKind kind;
  std::string origin;
  bool answered = false;
};

PermissionPrompt::PermissionPrompt(std::optional<PermissionPrompts> prompts,
                                   std::string data_folder)
    : prompts_(std::move(prompts)), data_folder_(std::move(data_folder)) {
  if (prompts_) store_ = PermissionStore::parse(read_permission_file(data_folder_));
}

PermissionPrompt::~PermissionPrompt() { disconnect(); }

void PermissionPrompt::connect(GtkWidget* toplevel) { toplevel_ = toplevel; }

void PermissionPrompt::disconnect() {
  // Destroying a dialog runs on_dialog_destroyed at once, which erases from dialogs_; walking a
  // moved-out set keeps that erase from invalidating the loop's iterator.
  std::set<GtkWidget*> dialogs = std::move(dialogs_);
  for (GtkWidget* dialog : dialogs) gtk_widget_destroy(dialog);
  toplevel_ = nullptr;
}

void PermissionPrompt::put(WebKitPermissionRequest* request, std::optional<PermissionKind> kind,
                           const std::string& origin) {
  if (!prompts_ || toplevel_ == nullptr) {
    webkit_permission_request_deny(request);
    return;
  }
  if (!kind) {
    // A missing answer counts as a refusal here, and one grant is enough: microphone refused but
    // camera allowed gives true.
    const bool any = store_.answer(origin, PermissionKind::Microphone).value_or(false) ||
                     store_.answer(origin, PermissionKind::Camera).value_or(false) ||
                     store_.answer(origin, PermissionKind::MicrophoneAndCamera).value_or(false);
    answer(request, any);
    return;
  }
  if (std::optional<bool> known = store_.answer(origin, *kind)) {
    answer(request, *known);
    return;
  }
  ask(request, *kind, origin);
}

void PermissionPrompt::ask(WebKitPermissionRequest* request, PermissionKind kind,
                           const std::string& origin) {
  const std::string host = host_of(origin);
  const std::string question = prompts_->question(kind, host);
  // The question goes in through "%s" so that a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(toplevel_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), host.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), prompts_->deny_label.c_str(), GTK_RESPONSE_REJECT,
                         prompts_->allow_label.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  // Pressing Enter without choosing refuses.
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
      // Set before the request is answered, so that the destroy handler does not deny it a second
      // time, even if remember throws.
      pending->answered = true;
      answer(pending->request.get(), allowed);
      pending->owner->remember(pending->origin, pending->kind, allowed);
    }
  } catch (...) {
    // The request is refused when the dialog goes.
  }
  // Frees pending through the destroy handler; nothing may use it after this call. Closing the
  // dialog by other means arrives here with answered still false and is denied there.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void PermissionPrompt::on_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (!pending->answered) webkit_permission_request_deny(pending->request.get());
  pending->owner->dialogs_.erase(dialog);
  delete pending;
}

void PermissionPrompt::remember(const std::string& origin, PermissionKind kind, bool allowed) {
  // The store changes before the file is written, so the next put for this origin and kind finds
  // the answer whatever the write does.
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
