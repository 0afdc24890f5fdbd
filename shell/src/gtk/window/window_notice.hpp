#pragma once
// A one-line message along the bottom of a window, in a row under its web view (the page gives
// up the bar's height while it shows), until the user closes it or the next message takes its
// place.

#include <gtk/gtk.h>

#include <string>

namespace shell {

class WindowNotice {
 public:
  WindowNotice() = default;
  ~WindowNotice();
  WindowNotice(const WindowNotice&) = delete;
  WindowNotice& operator=(const WindowNotice&) = delete;

  // Puts `content` into `toplevel`, above the message bar, which stays hidden until show().
  void attach(GtkContainer* toplevel, GtkWidget* content);

  // Shows `text`; `type` gives the bar its colour and icon. Does nothing once the window is
  // gone.
  void show(GtkMessageType type, const std::string& text);

 private:
  static void on_response(GtkInfoBar* bar, gint response, gpointer);

  GtkWidget* bar_ = nullptr;    // weak: the window owns it
  GtkWidget* label_ = nullptr;  // weak
};

}  // namespace shell
