#pragma once
// Runs a task once a toplevel just shown has drawn its first frame and that frame has gone to
// the display server (on Wayland: the first frame after the compositor configured it). Work that
// blocks the main loop for a while (making the web context is WebKit's own start) then comes after
// the user sees the window, not before it: a window mapped but not yet drawn shows whatever the
// screen held there, or black, until the loop turns again. A window that is not drawn soon (kept
// unmapped by the window manager, or minimised at once) gets its task after `kLongestWait` all the
// same.
//
// The task runs at most once, from the main loop, never from inside await(); dropping the
// object or calling cancel() drops it.

#include <gtk/gtk.h>

#include <functional>

#include "gtk/signal_connection.hpp"

namespace shell {

class FirstPaint {
 public:
  static constexpr guint kLongestWait = 300;  // milliseconds

  FirstPaint() = default;
  ~FirstPaint() { cancel(); }
  FirstPaint(const FirstPaint&) = delete;
  FirstPaint& operator=(const FirstPaint&) = delete;

  void await(GtkWidget* toplevel, std::function<void()> task);
  void cancel();

 private:
  static gboolean on_frame_sent(gpointer self);
  static gboolean on_timeout(gpointer self);
  void run();

  GtkWidget* toplevel_ = nullptr;  // weak: the handlers go with cancel()
  SignalConnection draw_handler_;
  SignalConnection configure_handler_;
  bool configured_ = true;  // a frame drawn now would be shown
  guint frame_sent_ = 0;    // the idle after the first frame
  guint timeout_ = 0;
  std::function<void()> task_;
};

}  // namespace shell
