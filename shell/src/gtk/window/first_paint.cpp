#include "gtk/window/first_paint.hpp"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <utility>

#include "gtk/signal_connection.hpp"

namespace shell {

void FirstPaint::await(GtkWidget* toplevel, std::function<void()> task) {
  cancel();
  toplevel_ = toplevel;
  task_ = std::move(task);
  // A Wayland compositor shows a surface only once it has been configured and a frame drawn
  // after that (xdg-shell); GTK may draw one before the configure arrives, which nobody sees.
  configured_ = true;
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(toplevel))) {
    configured_ = false;
    configure_handler_ =
        g_signal_connect(toplevel, "configure-event", G_CALLBACK(on_configure), this);
  }
#endif
  // After the window's own handler: the frame is drawn by then.
  draw_handler_ = g_signal_connect_after(toplevel, "draw", G_CALLBACK(on_draw), this);
  timeout_ = g_timeout_add(kLongestWait, on_timeout, this);
}

void FirstPaint::cancel() {
  if (toplevel_ != nullptr && draw_handler_ != 0)
    g_signal_handler_disconnect(toplevel_, draw_handler_);
  if (toplevel_ != nullptr && configure_handler_ != 0)
    g_signal_handler_disconnect(toplevel_, configure_handler_);
  if (frame_sent_ != 0) g_source_remove(frame_sent_);
  if (timeout_ != 0) g_source_remove(timeout_);
  toplevel_ = nullptr;
  draw_handler_ = 0;
  configure_handler_ = 0;
  frame_sent_ = 0;
  timeout_ = 0;
  task_ = nullptr;
}

gboolean FirstPaint::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<FirstPaint*>(self)->configured_ = true;
  return FALSE;
}

gboolean FirstPaint::on_draw(GtkWidget*, cairo_t*, gpointer self) {
  auto* paint = static_cast<FirstPaint*>(self);
  if (!paint->configured_) return FALSE;
  // The frame reaches the server when GDK ends it (on Wayland, the surface's commit after the
  // paint): the task waits for the next turn of the loop.
  if (paint->frame_sent_ == 0) paint->frame_sent_ = g_idle_add(on_frame_sent, self);
  return FALSE;
}

gboolean FirstPaint::on_frame_sent(gpointer self) {
  auto* paint = static_cast<FirstPaint*>(self);
  paint->frame_sent_ = 0;  // removed by the return below
  paint->run();
  return G_SOURCE_REMOVE;
}

gboolean FirstPaint::on_timeout(gpointer self) {
  auto* paint = static_cast<FirstPaint*>(self);
  paint->timeout_ = 0;  // removed by the return below
  paint->run();
  return G_SOURCE_REMOVE;
}

void FirstPaint::run() {
  std::function<void()> task = std::move(task_);
  GtkWidget* toplevel = toplevel_;
  cancel();
  if (toplevel != nullptr) gdk_display_flush(gtk_widget_get_display(toplevel));
  if (task) firewall("making the window's page", task);
}

}  // namespace shell
