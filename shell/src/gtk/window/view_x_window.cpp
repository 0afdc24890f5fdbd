#include "gtk/window/view_x_window.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace shell {

namespace {

void on_realize(GtkWidget* view, gpointer) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(view);
  // A view without a GdkWindow of its own would draw in its toplevel's: nothing to do then.
  if (window == nullptr || !GDK_IS_X11_WINDOW(window) || !gtk_widget_get_has_window(view)) return;
  gdk_window_ensure_native(window);
#else
  (void)view;
#endif
}

}  // namespace

void give_view_x_window(GtkWidget* view) {
  // The handler belongs to the view and goes with it.
  g_signal_connect_after(view, "realize", G_CALLBACK(on_realize), nullptr);
}

}  // namespace shell
