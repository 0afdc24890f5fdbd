#pragma once
// The web view's context menu as a program's, not a browser's: copy, paste, select all and
// the other editing items stay; back, forward, stop and reload go, and so do the items that
// open a link, an image or a frame in a new window. A link gets one item of the program's
// ("open in the browser") that hands its address to the new-window hook, which decides where
// it opens, as for a link aimed at a new window. The inspector stays only with the developer
// tools on.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "gtk/gobject_ref.hpp"
#include "gtk/signal_connection.hpp"
#include "shell/platform/app.hpp"

namespace shell {

class ContextMenu {
 public:
  ContextMenu(std::string window_label, std::string open_link_label, bool developer_tools,
              NewWindowHook open_link);
  ~ContextMenu();
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  void connect(WebKitWebView* view);
  void disconnect();

 private:
  void edit(WebKitContextMenu* menu, WebKitHitTestResult* hit);

  std::string window_label_;
  std::string open_link_label_;
  bool developer_tools_;
  NewWindowHook open_link_;
  GObjectRef<GSimpleAction> open_link_action_;
  std::vector<SignalConnection> connections_;
};

}  // namespace shell
