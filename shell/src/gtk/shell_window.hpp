#pragma once
// A window of the shell: a GTK toplevel holding one web view, its bridge and its hooks.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtk/bridge.hpp"
#include "gtk/context_menu.hpp"
#include "gtk/download_guard.hpp"
#include "gtk/load_error_page.hpp"
#include "gtk/navigation_guard.hpp"
#include "gtk/permission_prompt.hpp"
#include "gtk/window_keys.hpp"
#include "gtk/window_notice.hpp"
#include "shell/app.hpp"

namespace shell {

struct WindowParts {
  WindowDecl decl;
  std::string start_address;
  std::vector<std::pair<std::string, bool>> page_scripts;  // text, top frame only
  NavigationHook navigation;
  NewWindowHook new_window;
  std::string load_error_page;  // local address of the page shown when loading fails
  std::string open_link_label;  // the context menu's item for links; empty: none
  bool developer_tools = false;
  std::optional<PermissionPrompts> permission_prompts;
  std::string data_folder;  // the application's data folder, where answers are kept
};

class ShellWindow final : public Window {
 public:
  // Builds the window and starts loading its start address.
  static std::unique_ptr<ShellWindow> open(App& app, WebKitWebContext* web_context,
                                           WindowParts parts);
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
  void build_web_view(WebKitWebContext* web_context, const WindowParts& parts);
  Result<void> require_open() const;
  // Lets go of the view and the toplevel: no handler of this window runs after it.
  void disconnect_parts();

  static void on_destroy(GtkWidget*, gpointer self);
  static void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);

  App& app_;
  std::string label_;
  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  gulong destroy_handler_ = 0;
  gint64 last_recovery_ = 0;  // monotonic time of the last reload after a crash
  Bridge bridge_;
  ContextMenu context_menu_;  // before the guard, which takes the new-window hook
  NavigationGuard guard_;
  std::shared_ptr<WindowNotice> notice_;
  DownloadGuard downloads_;
  LoadErrorPage load_error_;
  WindowKeys keys_;
  PermissionPrompt permissions_;
};

}  // namespace shell
