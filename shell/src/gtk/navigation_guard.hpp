#pragma once
// Puts the top document's navigations of a web view before the navigation hook, and its
// requests for new windows before the new-window hook. The messages between the page script,
// this guard and the web-process module, step by step: core/navigation_protocol.hpp.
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
// Two kinds of page are the shell's own business, never a page's:
// - The local content (the boot page, the error page) is reached by the shell's own loads
//   (`program_load`) only, and by the local pages themselves; a page of any other kind, or a
//   frame of it, never moves the window there. A test build may name one local page that
//   pages may open (its probe page).
// - about: documents: the top document may go there itself (the hook decides), but one that
//   a frame started for it (WebKit lets a frame of another origin move the top document after
//   a click in the frame) is replaced by the web page the window had as soon as it commits: the
//   engine asks nothing about it that tells a frame's navigation from the top document's in time.
//
// Requests for new windows never open one: a request that cannot be shown to come from the
// top document's origin (its Referer names another origin, or it has none and no click in the
// top document came right before it) is dropped, and those without the user's gesture reach
// the hook at most once in two seconds.

#include <webkit2/webkit2.h>

#include <string>

#include "core/navigation_judgement.hpp"
#include "core/page_state.hpp"
#include "gtk/gobject_ref.hpp"
#include "shell/gtk/app.hpp"

namespace shell {

class NavigationGuard {
 public:
  // `page`: the window's record of its top document, kept up to date by the window.
  // `page_openable_local`: a local address that pages may open themselves; empty for none.
  NavigationGuard(std::string window_label, const PageState& page, const PageKinds& kinds,
                  NavigationHook navigation, NewWindowHook new_window,
                  std::string page_openable_local);
  ~NavigationGuard();
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;

  // Adds the script that announces the top document's navigations. Call before the view
  // exists.
  void add_scripts(WebKitUserContentManager* scripts);
  void connect(WebKitUserContentManager* scripts, WebKitWebView* view);
  void disconnect();

  // Loads `address` as the window's own navigation (its start, the error page and its tries).
  void program_load(const std::string& address);
  // The window's own navigation of the top document to `address`, started by the shell in the
  // page (a script of the shell's run there): it is the top document's, and may reach local
  // content.
  void expect_program_navigation(const std::string& address);

  // The window's page events, in the order the window calls them. Each returns true when it
  // has decided (the decision) or handled (the failure) the event itself.
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void committed();
  bool load_failed(const char* uri, const GError* error);

 private:
  static void on_announced(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_top_clicked(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer self);

  bool decide_navigation(WebKitPolicyDecision* decision);
  bool decide_response(WebKitPolicyDecision* decision);
  void held_back(const std::string& uri);
  // Names an address to the shell's web-process module (core/navigation_protocol.hpp).
  void tell_web_process(const char* message_name, const std::string& uri);
  // Whether the web view shows addresses of the scheme of `uri` itself (web, blob:, data:,
  // about:, file: and the local scheme); others (mailto:, tel:, ...) it cannot.
  bool web_view_shows(const std::string& uri) const;
  bool is_local(const std::string& uri) const;
  // Whether a navigation of the top document to local content may go on: the shell's own, a
  // local page's own, or the one page open to pages.
  bool local_allowed(const std::string& uri, bool program_own) const;
  // Asks the navigation hook about an address of the top document; true lets it load.
  bool ask(const char* uri);
  void ask_new_window(WebKitNavigationAction* action);

  std::string window_label_;
  const PageState& page_;
  const PageKinds& kinds_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
  std::string page_openable_local_;
  WebKitWebView* view_ = nullptr;
  GObjectRef<WebKitUserContentManager> scripts_;

  TopNavigationMarks marks_;
  TopNavigationMarks program_marks_;  // the shell's own navigations, marked before they start
  NewWindowGate new_windows_;
  std::string approved_;       // the last address of the top document let load
  std::string last_web_page_;  // the last web document (http, https) that committed
};

}  // namespace shell
