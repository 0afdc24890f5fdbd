#include "gtk/window_occlusion.hpp"

namespace shell {

void WindowOcclusion::connect(GtkWidget* toplevel, GtkWidget* view) {
  disconnect();
  toplevel_ = toplevel;
  view_ = view;
  gtk_widget_add_events(toplevel, GDK_VISIBILITY_NOTIFY_MASK);
  handler_ = g_signal_connect(toplevel, "visibility-notify-event", G_CALLBACK(on_visibility), this);
}

void WindowOcclusion::disconnect() {
  if (toplevel_ != nullptr && handler_ != 0) g_signal_handler_disconnect(toplevel_, handler_);
  toplevel_ = nullptr;
  view_ = nullptr;
  handler_ = 0;
}

gboolean WindowOcclusion::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
  try {
    auto* watch = static_cast<WindowOcclusion*>(self);
    const gboolean seen = event->state != GDK_VISIBILITY_FULLY_OBSCURED ? TRUE : FALSE;
    if (gtk_widget_get_child_visible(watch->view_) == seen) return FALSE;
    if (seen == FALSE) {
      // GTK takes the keyboard focus from a widget it unmaps; the view takes it back when
      // shown, so that the user's next key reaches the page as before.
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(watch->toplevel_));
      watch->view_had_focus_ = focus != nullptr && (focus == watch->view_ ||
                                                    gtk_widget_is_ancestor(focus, watch->view_));
    }
    gtk_widget_set_child_visible(watch->view_, seen);
    if (seen == TRUE && watch->view_had_focus_) gtk_widget_grab_focus(watch->view_);
  } catch (...) {
    // Nothing here throws; the view keeps its state.
  }
  return FALSE;
}

}  // namespace shell
