/*
 * Builds a modal GTK error dialog from two texts, titles it with the product name and blocks in a
 * nested main loop until the user answers it.
 */
#include "shell/platform/error_dialog.hpp"

#include <gtk/gtk.h>

#include "gtk/window/window_icon.hpp"
#include "shell/platform/app.hpp"

namespace shell {

void show_fatal_error(App& app, const std::string& primary, const std::string& secondary) {
  // The text is an argument to "%s", so a percent sign in it is shown as written.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", primary.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), app.context().manifest.identity.product_name.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  if (GObjectRef<GdkPixbuf> icon = decode_window_icon(app.context().window_icon_png))
    gtk_window_set_icon(GTK_WINDOW(dialog), icon.get());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace shell
