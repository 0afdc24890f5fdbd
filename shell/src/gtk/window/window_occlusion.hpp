#pragma once
// Tells the web view when another window covers its toplevel completely. WebKitGTK (GTK 3)
// counts a page as hidden only while its view is unmapped or its toplevel minimised; a window
// under another one would go on drawing every animation frame for nobody. While the X server
// reports the toplevel fully obscured, the view is unmapped (its child-visible flag cleared):
// the page sees document.visibilityState "hidden" and its animation frames stop. Any other
// report (partly or not covered) maps it again, with the keyboard focus it had. Under a compositing
// window manager the server never reports a window obscured, and nothing changes.

#include <gtk/gtk.h>

#include "gtk/signal_connection.hpp"

namespace shell {

class WindowOcclusion {
 public:
  WindowOcclusion() = default;
  ~WindowOcclusion() { disconnect(); }
  WindowOcclusion(const WindowOcclusion&) = delete;
  WindowOcclusion& operator=(const WindowOcclusion&) = delete;

  // Watches `toplevel`, from before it is shown; `view`, which it holds inside, may come
  // later and then takes the state last reported.
  void watch(GtkWidget* toplevel);
  void attach(GtkWidget* view);
  void disconnect();
  // The window is being brought forward: the view is mapped at once, so that what the page
  // does next (a notification's click) already sees it visible, before the server's report.
  void reveal();

 private:
  void show_view(bool seen);

  GtkWidget* toplevel_ = nullptr;  // weak: the handler goes with disconnect()
  GtkWidget* view_ = nullptr;
  SignalConnection visibility_;
  bool obscured_ = false;        // as the server last reported
  bool view_had_focus_ = false;  // when it was last unmapped
};

}  // namespace shell
