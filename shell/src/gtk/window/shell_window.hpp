#pragma once
// A window of the shell: a GTK toplevel holding one web view, its bridge and its hooks.
//
// The page is judged by one portable policy (core/page_policy.hpp), which keeps the record of
// the top document that every part reads; the window's page feed (gtk/page/page_feed.hpp) alone
// listens to the view's page events, hands them to the policy and carries out its answers.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/page_policy.hpp"
#include "gtk/bridge/bridge.hpp"
#include "gtk/page/download_guard.hpp"
#include "gtk/page/page_feed.hpp"
#include "gtk/page/permission_prompt.hpp"
#include "gtk/signal_connection.hpp"
#include "gtk/web_context.hpp"
#include "gtk/window/context_menu.hpp"
#include "gtk/window/desktop_notifications.hpp"
#include "gtk/window/first_paint.hpp"
#include "gtk/window/window_keys.hpp"
#include "gtk/window/window_notice.hpp"
#include "gtk/window/window_occlusion.hpp"
#include "shell/platform/app.hpp"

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
  // A download of the web context: false when it is not of this window's view.
  bool take_download(WebKitDownload* download) { return downloads_.take(download); }

 private:
  ShellWindow(App& app, WindowParts& parts);
  void build_toplevel(const WindowDecl& decl);
  void build_page(const WindowParts& parts);
  void build_web_view(WebKitWebContext* web_context, const WindowParts& parts);
  Result<void> require_open() const;
  // Lets go of the view and the toplevel: no handler of this window runs after it.
  void disconnect_parts();

  App& app_;
  std::string label_;
  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  SignalConnection destroyed_;
  SignalConnection size_;
  PagePolicy policy_;  // the page's decisions and its one record; the parts below read it
  Bridge bridge_;
  ContextMenu context_menu_;
  std::shared_ptr<WindowNotice> notice_;
  PermissionPrompt permissions_;
  PageFeed feed_;
  DownloadGuard downloads_;
  WindowKeys keys_;
  WindowOcclusion occlusion_;
  DesktopNotifications notifications_;
  FirstPaint first_paint_;  // holds the view's making until the window has been drawn
};

}  // namespace shell
