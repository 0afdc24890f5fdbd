#pragma once
// Puts a page's permission requests to the user, once per origin and kind.
//
// Which origin a request is decided for, if any, is the page policy's judgement
// (core/page_policy.hpp, core/permission_asker.hpp); requests it refuses never reach this
// part. The answers are the program's, kept per origin (gtk/permission_answers.hpp) and shared
// by its windows. A dialog closed without an answer refuses this once and is asked
// again next time. Enumerating devices follows the answers for the microphone and the camera
// and is never asked on its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/gobject_ref.hpp"
#include "gtk/permission_answers.hpp"
#include "gtk/signal_connection.hpp"
#include "shell/core/permissions.hpp"

namespace shell {

class PermissionPrompt {
 public:
  // `answers`: the program's kept answers; may be empty only without `prompts`.
  PermissionPrompt(std::optional<PermissionPrompts> prompts,
                   std::shared_ptr<PermissionAnswers> answers);
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

  // `toplevel`: the window the questions belong to.
  void connect(GtkWidget* toplevel);
  // Open questions are refused; their dialogs go.
  void disconnect();

  // Answers `request` for `origin`, asking the user when no answer is kept. `kind`: nothing
  // for the list of devices.
  void put(WebKitPermissionRequest* request, std::optional<PermissionKind> kind,
           const std::string& origin);

 private:
  struct Pending;

  void ask(WebKitPermissionRequest* request, PermissionKind kind, const std::string& origin);

  std::optional<PermissionPrompts> prompts_;
  std::shared_ptr<PermissionAnswers> answers_;
  GtkWidget* toplevel_ = nullptr;
  std::map<GtkWidget*, std::vector<SignalConnection>> dialogs_;  // the questions on screen
};

}  // namespace shell
