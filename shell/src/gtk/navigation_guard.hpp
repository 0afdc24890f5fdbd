#pragma once
// Puts the top document's navigations of a web view before the navigation hook, and its
// requests for new windows before the new-window hook.
//
// The navigation hook sees exactly the loads of the top document: WebKit marks the top
// document's resource as the view's main resource when its load starts, and reports
// redirects of that load alone. Loads inside frames never reach the hook. A cancelled load
// is stopped as its request starts, which in practice is before it leaves the machine.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/app.hpp"

namespace shell {

class NavigationGuard {
 public:
  NavigationGuard(std::string window_label, NavigationHook navigation, NewWindowHook new_window);
  ~NavigationGuard();
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;

  void connect(WebKitWebView* view);
  void disconnect();

 private:
  static void on_resource_load_started(WebKitWebView*, WebKitWebResource*, WebKitURIRequest*,
                                       gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

  // Asks the navigation hook; stops the load when it cancels.
  void judge(const char* uri);
  void ask_new_window(const char* uri);

  std::string window_label_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
  WebKitWebView* view_ = nullptr;
  gulong handlers_[4] = {0, 0, 0, 0};
};

}  // namespace shell
