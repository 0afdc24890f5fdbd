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
    configure_handler_ = connect_signal<gboolean(GtkWidget*, GdkEventConfigure*)>(
        toplevel, "configure-event", "the window's configure event",
        [this](GtkWidget*, GdkEventConfigure*) {
          configured_ = true;
          return FALSE;
        });
  }
#endif
  // After the window's own handler: the frame is drawn by then.
  draw_handler_ = connect_signal_after<gboolean(GtkWidget*, cairo_t*)>(
      toplevel, "draw", "the window's first frame", [this](GtkWidget*, cairo_t*) {
        if (!configured_) return FALSE;
        // The frame reaches the server when GDK ends it (on Wayland, the surface's commit after
        // the paint): the task waits for the next turn of the loop.
        if (frame_sent_ == 0) frame_sent_ = g_idle_add(on_frame_sent, this);
        return FALSE;
      });
  timeout_ = g_timeout_add(kLongestWait, on_timeout, this);
}

void FirstPaint::cancel() {
  draw_handler_.disconnect();
  configure_handler_.disconnect();
  if (frame_sent_ != 0) g_source_remove(frame_sent_);
  if (timeout_ != 0) g_source_remove(timeout_);
  toplevel_ = nullptr;
  frame_sent_ = 0;
  timeout_ = 0;
  task_ = nullptr;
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
