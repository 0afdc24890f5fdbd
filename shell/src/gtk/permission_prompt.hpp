#pragma once
// Puts a page's permission requests to the user, once per origin and kind.
//
// Which origin a request is decided for, if any, is the page policy's judgement
// (core/page_policy.hpp, core/permission_asker.hpp); requests it refuses never reach this
// part. The answers are kept per origin (posix/permission_file.hpp); when the file cannot be
// written, the answer holds for this run and the error stream says "the permission answers were
// not kept: <failure text>". A dialog closed without an answer refuses this once and is asked
// again next time. Enumerating devices follows the answers for the microphone and the camera
// and is never asked on its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <set>
#include <string>

#include "core/permission_store.hpp"
#include "gtk/gobject_ref.hpp"
#include "shell/core/permissions.hpp"

namespace shell {

class PermissionPrompt {
 public:
  // `data_folder`: where the answers are kept ("permissions.json" in it).
  PermissionPrompt(std::optional<PermissionPrompts> prompts, std::string data_folder);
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
  static void on_response(GtkDialog* dialog, gint response, gpointer pending);
  static void on_dialog_destroyed(GtkWidget* dialog, gpointer pending);

  void ask(WebKitPermissionRequest* request, PermissionKind kind, const std::string& origin);
  void remember(const std::string& origin, PermissionKind kind, bool allowed);
  void save() const;

  std::optional<PermissionPrompts> prompts_;
  std::string data_folder_;
  PermissionStore store_;
  GtkWidget* toplevel_ = nullptr;
  std::set<GtkWidget*> dialogs_;
};

}  // namespace shell
