#pragma once
// A window of the shell: a GTK toplevel holding one web view, its bridge and its hooks.
//
// The window alone listens to its view's page events (the policy decisions, the load's
// progress and failures, the web process's end). It keeps one record of the top document
// (core/page_state.hpp), updated before any part hears of an event, and calls its parts in the
// order written in its handlers; the parts read that record and keep none of their own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/page_state.hpp"
#include "gtk/bridge.hpp"
#include "gtk/context_menu.hpp"
#include "gtk/desktop_notifications.hpp"
#include "gtk/download_guard.hpp"
#include "gtk/first_paint.hpp"
#include "gtk/load_error_page.hpp"
#include "gtk/navigation_guard.hpp"
#include "gtk/permission_prompt.hpp"
#include "gtk/web_context.hpp"
#include "gtk/window_keys.hpp"
#include "gtk/window_notice.hpp"
#include "gtk/window_occlusion.hpp"
#include "shell/gtk/app.hpp"

namespace shell {

struct WindowParts {
  WindowDecl decl;
  std::string start_address;
  std::vector<std::pair<std::string, bool>> page_scripts;  // text, top frame only
  NavigationHook navigation;
  NewWindowHook new_window;
  std::string load_error_page;      // local address of the page shown when loading fails
  std::string page_openable_local;  // a local address pages may open themselves; empty: none
  std::string open_link_label;      // the context menu's item for links; empty: none
  bool developer_tools = false;
  std::optional<PermissionPrompts> permission_prompts;
  std::string data_folder;  // the application's data folder, where answers are kept
  std::optional<WebContextPlan> web_context_plan;  // when no window has made the context yet
};

class ShellWindow final : public Window {
 public:
  // Builds the window and starts loading its start address. A visible window is shown at once;
  // its view, and the web context if none exists yet, are made once it has been drawn.
  static std::unique_ptr<ShellWindow> open(App& app, WindowParts parts);
  ~ShellWindow() override;

  const std::string& label() const override { return label_; }
  Result<void> unminimize() override;
  Result<void> show() override;
  Result<void> set_focus(const std::string& activation_token) override;

  // Closes the toplevel without reporting it as closed by the user.
  void close();

 private:
  ShellWindow(App& app, WindowParts& parts);
  void build_toplevel(const WindowDecl& decl);
  void build_page(const WindowParts& parts);
  void build_web_view(WebKitWebContext* web_context, const WindowParts& parts);
  Result<void> require_open() const;
  // Lets go of the view and the toplevel: no handler of this window runs after it.
  void disconnect_parts();

  static void on_destroy(GtkWidget*, gpointer self);
  static void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);

  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void load_changed(WebKitLoadEvent event);
  bool load_failed(const char* uri, const GError* error);
  void process_ended(WebKitWebProcessTerminationReason reason);

  App& app_;
  std::string label_;
  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  gulong destroy_handler_ = 0;
  gint64 last_recovery_ = 0;  // monotonic time of the last reload after a crash
  std::string start_address_;
  PageKinds kinds_;
  PageState page_;  // the one record of the top document; the parts below read it
  Bridge bridge_;
  ContextMenu context_menu_;  // before the guard, which takes the new-window hook
  NavigationGuard guard_;
  std::shared_ptr<WindowNotice> notice_;
  DownloadGuard downloads_;
  LoadErrorPage load_error_;
  WindowKeys keys_;
  PermissionPrompt permissions_;
  WindowOcclusion occlusion_;
  DesktopNotifications notifications_;
  FirstPaint first_paint_;  // holds the view's making until the window has been drawn
};

}  // namespace shell
