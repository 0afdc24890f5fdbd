#pragma once
// The keys and the wheel a browser window answers, before the page sees them:
//   F11 full screen on and off; Escape leaves it (the page's own full screen WebKit ends);
//   Ctrl + (or =), Ctrl -, Ctrl 0 and Ctrl + wheel zoom in, out and back to 100 %;
//   Ctrl+P prints through the print dialog;
//   Ctrl+R and F5 reload the page, with Shift bypassing the cache.
// The page's own requestFullscreen() is WebKit's and makes the window full screen too.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "gtk/signal_connection.hpp"

namespace shell {

class WindowKeys {
 public:
  WindowKeys() = default;
  ~WindowKeys();
  WindowKeys(const WindowKeys&) = delete;
  WindowKeys& operator=(const WindowKeys&) = delete;

  // The window's keys and its full-screen state, from before its page's view exists.
  void watch(GtkWidget* toplevel);
  // The view, once it exists: its wheel, the page's full screen and the keys that act on it.
  void attach(WebKitWebView* view);
  void disconnect();

 private:
  bool handle_key(const GdkEventKey* event);
  bool handle_scroll(const GdkEventScroll* event);
  void zoom(bool larger);

  GtkWidget* toplevel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<SignalConnection> connections_;
  bool fullscreen_ = false;       // the window is full screen
  bool page_fullscreen_ = false;  // because the page asked for it
};

}  // namespace shell
