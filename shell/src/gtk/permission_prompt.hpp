#pragma once
// Puts a page's permission requests to the user, once per origin and kind.
//
// Only the window's top document, loaded over https from the prompts' host, is asked about;
// any other page is refused without a prompt. WebKit gives no frame of a request: frames of
// other origins are kept out by its permissions policy (camera, microphone, location and
// screen capture are the top origin's own unless the page delegates them), and a request for
// storage access, which only frames of other sites make, is always refused. The answer is
// kept per origin in a file of the data folder, written whole to a new file and renamed over
// the old, so that a crash never leaves half a file. A dialog closed without an answer
// refuses this once and is asked again next time. Enumerating devices follows the answers
// for the microphone and the camera and is never asked on its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <set>
#include <string>

#include "core/page_state.hpp"
#include "core/permission_store.hpp"
#include "shell/permissions.hpp"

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

  void connect(GtkWidget* toplevel, WebKitWebView* view);
  void disconnect();

 private:
  struct Pending;
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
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
  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::set<GtkWidget*> dialogs_;
};

}  // namespace shell
