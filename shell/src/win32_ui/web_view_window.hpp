#pragma once
// A window of the program on the WebView2 runtime: the frame (win32_ui/frame.hpp) with the web
// view's controller filling it, the page scripts, and the navigation and new-window hooks.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/local_content.hpp"
#include "shell/platform/app.hpp"
#include "win32_ui/bridge/bridge_calls.hpp"

namespace shell {

// What a window is built from, as its builder collected it.
struct WebViewWindowPlan {
  WindowDecl decl;
  std::vector<std::pair<std::string, bool>> scripts;  // text, top document only
  NavigationHook navigation;
  NewWindowHook new_window;
  bool developer_tools = false;
  std::string start_address;
  std::string local_scheme;                     // of the program's own pages
  const LocalContent* local_content = nullptr;  // what that scheme serves; none: nothing
  std::string error_page;                       // its address; empty: the runtime's own error text
  std::string page_openable_local;              // a local page pages may open; empty: none
  BridgeCalls bridge;                           // the command bridge's calls

  std::string user_data_folder;  // the web view's profile; empty: the runtime's default
};

// Makes the window and waits, taking in the thread's messages, until the runtime has made its
// web view; then starts the first load and shows the window as declared. `closed` is called
// once the user has closed it. Failures: those of Frame::create, of
// webview2::create_environment and create_controller, and "the program ended while the
// window <label> was being made" when a quit came while waiting.
Result<std::unique_ptr<Window>> build_web_view_window(WebViewWindowPlan plan,
                                                      std::function<void()> closed);

}  // namespace shell
