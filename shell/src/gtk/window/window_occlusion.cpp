#include "gtk/window/window_occlusion.hpp"

namespace shell {

void WindowOcclusion::watch(GtkWidget* toplevel) {
  disconnect();
  toplevel_ = toplevel;
  gtk_widget_add_events(toplevel, GDK_VISIBILITY_NOTIFY_MASK);
  visibility_ = connect_signal<gboolean(GtkWidget*, GdkEventVisibility*)>(
      toplevel, "visibility-notify-event", "the window's visibility",
      [this](GtkWidget*, GdkEventVisibility* event) {
        obscured_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
        if (view_ != nullptr) show_view(!obscured_);
        return FALSE;
      });
}

void WindowOcclusion::attach(GtkWidget* view) {
  view_ = view;
  if (obscured_) show_view(false);
}

void WindowOcclusion::disconnect() {
  visibility_.disconnect();
  toplevel_ = nullptr;
  view_ = nullptr;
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

}  // namespace shell
