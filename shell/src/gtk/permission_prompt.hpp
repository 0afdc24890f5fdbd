#pragma once
// Puts a page's permission requests to the user, once per origin and kind.
//
// The engine gives no frame of a request, so each request is kept while the bridge's isolated
// world of the top document says where the focus, the pointer and the user's latest input are
// (permission_asker.js); core/permission_asker.hpp decides from that and from the committed top
// document's address whether the prompts' origin asks. Anything else is refused without a
// prompt, and so is a request when the top document changed meanwhile or the query failed.
// Camera, microphone, location and screen capture are besides the top origin's own in the
// engine unless the page delegates them (permissions policy), a frame of another origin gets
// no notification request through, and a request for storage access, which only frames of
// other sites make, is always refused. The answers are kept per origin
// (posix/permission_file.hpp). A dialog closed without an answer refuses this once and is
// asked again next time. Enumerating devices follows the answers for the microphone and the
// camera and is never asked on its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <set>
#include <string>

#include "core/permission_store.hpp"
#include "gtk/gobject_ref.hpp"
#include "shell/permissions.hpp"

namespace shell {

class PermissionPrompt {
 public:
  // `data_folder`: where the answers are kept ("permissions.json" in it).
  PermissionPrompt(std::optional<PermissionPrompts> prompts, std::string data_folder);
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

  // Adds the script that answers where a request may come from.
  void add_scripts(WebKitUserContentManager* scripts) const;
  void connect(GtkWidget* toplevel, WebKitWebView* view);
  void disconnect();

 private:
  struct Pending;
  struct Query;
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_query_done(GObject* view, GAsyncResult* result, gpointer query);
  static void on_response(GtkDialog* dialog, gint response, gpointer pending);
  static void on_dialog_destroyed(GtkWidget* dialog, gpointer pending);

  void decide(WebKitPermissionRequest* request);
  void decide_for(WebKitPermissionRequest* request, const std::string& origin);
  void ask(WebKitPermissionRequest* request, PermissionKind kind, const std::string& origin);
  void remember(const std::string& origin, PermissionKind kind, bool allowed);
  void save() const;

  std::optional<PermissionPrompts> prompts_;
  std::string data_folder_;
  PermissionStore store_;
  std::string document_uri_;  // the committed top document's address
  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::set<GtkWidget*> dialogs_;
  GObjectRef<GCancellable> queries_;  // cancelled, and made anew, when the view goes
};

}  // namespace shell
