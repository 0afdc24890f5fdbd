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
    if (gtk_widget_get_child_visible(watch->view_) != seen)
      gtk_widget_set_child_visible(watch->view_, seen);
  } catch (...) {
    // Nothing here throws; the view keeps its state.
  }
  return FALSE;
}

}  // namespace shell
