#pragma once
// Puts the top document's navigations of a web view before the navigation hook, and its
// requests for new windows before the new-window hook.
//
// The hook is asked in the engine's navigation policy decision, before a navigation starts:
// a cancelled navigation sends no request and leaves the current document as it was, its own
// loads going on. The engine asks about frames' navigations in the same decision without
// saying whose they are, so the top document announces its own (the Navigation API's
// `navigate` event, heard in an isolated script world that the page cannot reach), and a
// server redirect of the top document's load shows in the view's address before the engine
// asks about it. Everything else is a frame's navigation and loads inside its frame, never
// reaching the hook. A load of the top document that nothing announced (one a frame of
// another origin starts for the top document) is held back by the shell's web-process module
// before its request is sent, and then put to the hook; a move through the history, which is
// not announced either, and any such load should that module be missing, are put to the hook
// when the response arrives, before it can become the window's document. An address the web
// view cannot show (mailto:, tel:) never starts a load: the load could only fail, and starting
// it would end the page's own; an unannounced one goes to the hook only after a click.
//
// Requests for new windows never open one: a request from a document of another origin than
// the top document (as its Referer shows) is dropped, and those without the user's gesture
// reach the hook at most once in two seconds.

#include <webkit2/webkit2.h>

#include <string>

#include "core/navigation_judgement.hpp"
#include "gtk/gobject_ref.hpp"
#include "shell/app.hpp"

namespace shell {

class NavigationGuard {
 public:
  // `local_scheme`: the scheme of the shell's local origin, which the web view shows itself.
  NavigationGuard(std::string window_label, std::string local_scheme, NavigationHook navigation,
                  NewWindowHook new_window);
  ~NavigationGuard();
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;

  // Adds the script that announces the top document's navigations. Call before the view
  // exists.
  void add_scripts(WebKitUserContentManager* scripts);
  void connect(WebKitUserContentManager* scripts, WebKitWebView* view);
  void disconnect();

  // The window's own load of `address` (its start address) is the top document's.
  void expect_load(const std::string& address);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_announced(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer self);

  bool decide_navigation(WebKitPolicyDecision* decision);
  bool decide_response(WebKitPolicyDecision* decision);
  void held_back(const std::string& uri);
  // Names an address to the shell's web-process module (navigation_messages.hpp).
  void tell_web_process(const char* message_name, const std::string& uri);
  // Whether the web view shows addresses of the scheme of `uri` itself (web, blob:, data:,
  // about:, file: and the local scheme); others (mailto:, tel:, ...) it cannot.
  bool web_view_shows(const std::string& uri) const;
  // Asks the navigation hook about an address of the top document; true lets it load.
  bool ask(const char* uri);
  void ask_new_window(WebKitNavigationAction* action);

  std::string window_label_;
  std::string local_scheme_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
  WebKitWebView* view_ = nullptr;
  GObjectRef<WebKitUserContentManager> scripts_;

  TopNavigationMarks marks_;
  NewWindowGate new_windows_;
  bool top_load_pending_ = false;
  std::string approved_;  // the last address of the top document the hook let load
  std::string loaded_;    // the address the top document on screen was loaded from
};

}  // namespace shell
