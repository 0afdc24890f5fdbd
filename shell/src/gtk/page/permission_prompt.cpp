/*
 * Answers permission requests for a window, from remembered answers where there are any and
 * otherwise by a modal question. put() is the way in: it denies, answers from memory, or goes on
 * to ask(), whose dialog settles the request through its "response" and "destroy" handlers. Both
 * handlers share one Pending record, and dialogs_ keeps their connections for as long as the
 * dialog lives.
 */
#include "gtk/page/permission_prompt.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "shell/core/url.hpp"

namespace shell {

namespace {

void answer(WebKitPermissionRequest* request, bool allowed) {
  allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
}

// Falls back to the whole origin when it does not parse, so the question still names who is
// asking.
std::string host_of(const std::string& origin) {
  std::optional<Url> url = Url::parse(origin);
  return url ? url->hostname() : origin;
}

}  // namespace

// One question on screen.
struct PermissionPrompt::Pending {
  GObjectRef<WebKitPermissionRequest> request;
  PermissionKind kind;
  std::string origin;
  // Set once the user has chosen. The "destroy" handler reads it to deny a request that was left
  // open, and not to answer a second time.
  bool answered = false;
};

PermissionPrompt::PermissionPrompt(std::optional<PermissionPrompts> prompts,
                                   std::shared_ptr<PermissionAnswers> answers)
    : prompts_(std::move(prompts)), answers_(std::move(answers)) {}

PermissionPrompt::~PermissionPrompt() { disconnect(); }

void PermissionPrompt::connect(GtkWidget* toplevel) { toplevel_ = toplevel; }

void PermissionPrompt::disconnect() {
  // The map is emptied before the dialogs are destroyed, because each "destroy" handler erases
  // from dialogs_ and would otherwise change the map during this loop. The handlers stay connected
  // meanwhile, so open questions are denied.
  std::map<GtkWidget*, std::vector<SignalConnection>> dialogs = std::move(dialogs_);
  dialogs_.clear();
  for (auto& [dialog, handlers] : dialogs) gtk_widget_destroy(dialog);
  toplevel_ = nullptr;
}

void PermissionPrompt::put(WebKitPermissionRequest* request, std::optional<PermissionKind> kind,
                           const std::string& origin) {
  if (!prompts_ || !answers_) {
    webkit_permission_request_deny(request);
    return;
  }
  // A device list is never asked about. One remembered yes is enough: with the microphone denied
  // and the camera allowed, `any` is true.
  if (!kind) {
    const bool any = answers_->answer(origin, PermissionKind::Microphone).value_or(false) ||
                     answers_->answer(origin, PermissionKind::Camera).value_or(false) ||
                     answers_->answer(origin, PermissionKind::MicrophoneAndCamera).value_or(false);
    answer(request, any);
    return;
  }
  if (std::optional<bool> known = answers_->answer(origin, *kind)) {
    answer(request, *known);
    return;
  }
  ask(request, *kind, origin);
}

void PermissionPrompt::ask(WebKitPermissionRequest* request, PermissionKind kind,
                           const std::string& origin) {
  const std::string host = host_of(origin);
  const std::string question = prompts_->question(kind, host);
  // The question goes in through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(toplevel_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), host.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), prompts_->deny_label.c_str(), GTK_RESPONSE_REJECT,
                         prompts_->allow_label.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  // Pressing Enter without choosing denies.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  auto pending = std::make_shared<Pending>(
      Pending{GObjectRef<WebKitPermissionRequest>::share(request), kind, origin});
  std::vector<SignalConnection> handlers;
  handlers.push_back(connect_signal<void(GtkDialog*, gint)>(
      dialog, "response", "the answer to a permission question",
      [this, pending](GtkDialog* answered, gint response) {
        // Closing the dialog brings another response: nothing is remembered, the "destroy" handler
        // denies, and the next request asks again.
        if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
          const bool allowed = response == GTK_RESPONSE_ACCEPT;
          pending->answered = true;
          answer(pending->request.get(), allowed);
          answers_->remember(pending->origin, pending->kind, allowed);
        }
        gtk_widget_destroy(GTK_WIDGET(answered));
      },
      // The request is refused when the dialog goes.
      [](GtkDialog* answered, gint) { gtk_widget_destroy(GTK_WIDGET(answered)); }));
  handlers.push_back(connect_signal<void(GtkWidget*)>(
      dialog, "destroy", "a permission question's end", [this, pending](GtkWidget* gone) {
        if (!pending->answered) webkit_permission_request_deny(pending->request.get());
        dialogs_.erase(gone);
      }));
  dialogs_.emplace(dialog, std::move(handlers));
  gtk_widget_show_all(dialog);
}

}  // namespace shell
