#include "gtk/window/window_notice.hpp"

#include "core/download_notice.hpp"

namespace shell {

WindowNotice::~WindowNotice() {
  if (bar_ != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(bar_), reinterpret_cast<gpointer*>(&bar_));
  if (label_ != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(label_), reinterpret_cast<gpointer*>(&label_));
}

void WindowNotice::attach(GtkContainer* toplevel, GtkWidget* content) {
  // A row under the view, not an overlay over it: the view has an X window of its own
  // (view_x_window.hpp), and a widget laid over a native window would need one too.
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(rows), content, TRUE, TRUE, 0);

  bar_ = gtk_info_bar_new();
  // The bar's own close button has no name a screen reader could say: this one has. Its
  // response is the one Escape in the bar gives.
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  const std::string close_text = notice_close_text();
  gtk_widget_set_tooltip_text(close, close_text.c_str());
  atk_object_set_name(gtk_widget_get_accessible(close), close_text.c_str());
  gtk_widget_show(close);
  gtk_info_bar_add_action_widget(GTK_INFO_BAR(bar_), close, GTK_RESPONSE_CANCEL);
  // As small as the bar's own: a button box widens its buttons to one width otherwise.
  GtkWidget* actions = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_));
  if (GTK_IS_BUTTON_BOX(actions))
    gtk_button_box_set_child_non_homogeneous(GTK_BUTTON_BOX(actions), close, TRUE);
  // Hidden until there is something to say, even when the window shows all it holds.
  gtk_widget_set_no_show_all(bar_, TRUE);
  g_signal_connect(bar_, "response", G_CALLBACK(on_response), nullptr);

  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_selectable(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  gtk_widget_show(label_);

  gtk_box_pack_end(GTK_BOX(rows), bar_, FALSE, FALSE, 0);
  gtk_widget_show(rows);
  gtk_container_add(toplevel, rows);

  g_object_add_weak_pointer(G_OBJECT(bar_), reinterpret_cast<gpointer*>(&bar_));
  g_object_add_weak_pointer(G_OBJECT(label_), reinterpret_cast<gpointer*>(&label_));
}

void WindowNotice::show(GtkMessageType type, const std::string& text) {
  if (bar_ == nullptr || label_ == nullptr) return;
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), type);
  gtk_widget_show(bar_);
}

void WindowNotice::on_response(GtkInfoBar* bar, gint, gpointer) {
  gtk_widget_hide(GTK_WIDGET(bar));
}

}  // namespace shell
