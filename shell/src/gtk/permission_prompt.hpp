#pragma once
// Puts a page's permission requests to the user, once per origin and kind.
//
// The engine gives no frame of a request. The bridge's isolated world of the top document
// tells, as it happens, where the user's input may have gone (permission_asker.js); from that
// and from the committed top document's address, core/permission_asker.hpp decides whether
// the prompts' origin asks. Anything else is refused without a prompt. A request for storage
// access, which only frames of other sites make, is always refused. The answers are kept per
// origin (posix/permission_file.hpp); when the file cannot be written, the answer holds for
// this run and the error stream says "the permission answers were not kept: <failure text>".
// A dialog closed without an answer refuses this once and is asked again next time. Enumerating
// devices follows the answers for the microphone and the camera and is never asked on its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <set>
#include <string>

#include "core/page_state.hpp"
#include "core/permission_asker.hpp"
#include "core/permission_store.hpp"
#include "gtk/gobject_ref.hpp"
#include "shell/core/permissions.hpp"

namespace shell {

class PermissionPrompt {
 public:
  // `data_folder`: where the answers are kept ("permissions.json" in it).
  // `page`: the window's record of its top document.
  PermissionPrompt(std::optional<PermissionPrompts> prompts, std::string data_folder,
                   const PageState& page);
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

  // Adds the script that tells where the user's input may have gone.
  void add_scripts(WebKitUserContentManager* scripts) const;
  void connect(GtkWidget* toplevel, WebKitUserContentManager* scripts, WebKitWebView* view);
  // A new top document committed (the window's record has it already).
  void committed();
  void disconnect();

 private:
  struct Pending;
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_input_facts(WebKitUserContentManager*, WebKitJavascriptResult* result,
                             gpointer self);
  static void on_response(GtkDialog* dialog, gint response, gpointer pending);
  static void on_dialog_destroyed(GtkWidget* dialog, gpointer pending);

  void decide(WebKitPermissionRequest* request);
  void ask(WebKitPermissionRequest* request, PermissionKind kind, const std::string& origin);
  void remember(const std::string& origin, PermissionKind kind, bool allowed);
  void save() const;

  std::optional<PermissionPrompts> prompts_;
  std::string data_folder_;
  PermissionStore store_;
  const PageState& page_;
  InputFacts input_facts_;  // what the top document saw of the user's input
  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::set<GtkWidget*> dialogs_;
  GObjectRef<WebKitUserContentManager> scripts_;
};

}  // namespace shell
