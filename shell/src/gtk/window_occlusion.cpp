#include "gtk/window_occlusion.hpp"

namespace shell {

void WindowOcclusion::watch(GtkWidget* toplevel) {
  disconnect();
  toplevel_ = toplevel;
  gtk_widget_add_events(toplevel, GDK_VISIBILITY_NOTIFY_MASK);
  handler_ = g_signal_connect(toplevel, "visibility-notify-event", G_CALLBACK(on_visibility), this);
}

void WindowOcclusion::attach(GtkWidget* view) {
  view_ = view;
  if (obscured_) show_view(false);
}

void WindowOcclusion::disconnect() {
  if (toplevel_ != nullptr && handler_ != 0) g_signal_handler_disconnect(toplevel_, handler_);
  toplevel_ = nullptr;
  view_ = nullptr;
  handler_ = 0;
  obscured_ = false;
}

void WindowOcclusion::reveal() {
  obscured_ = false;
  if (view_ != nullptr) show_view(true);
}

void WindowOcclusion::show_view(bool seen) {
  if ((gtk_widget_get_child_visible(view_) != FALSE) == seen) return;
  if (!seen) {
    // GTK takes the keyboard focus from a widget it unmaps; the view takes it back when
    // shown, so that the user's next key reaches the page as before.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel_));
    view_had_focus_ = focus != nullptr && (focus == view_ || gtk_widget_is_ancestor(focus, view_));
  }
  gtk_widget_set_child_visible(view_, seen ? TRUE : FALSE);
  if (seen && view_had_focus_) gtk_widget_grab_focus(view_);
}

gboolean WindowOcclusion::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
  try {
    auto* occlusion = static_cast<WindowOcclusion*>(self);
    occlusion->obscured_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
    if (occlusion->view_ != nullptr) occlusion->show_view(!occlusion->obscured_);
  } catch (...) {
    // Nothing here throws; the view keeps its state.
  }
  return FALSE;
}

}  // namespace shell
