// The engine's own floor for the frame-rate figure: a GTK window of 1440x900 holding one
// WebKitGTK web view with the engine's defaults and nothing else (no sandbox, no scripts, no
// web-process module, no overlay), loading the address given as its only argument. TLS errors
// are ignored, as MiniBrowser's --ignore-tls-errors does: the stand-in's certificate is a test one.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void quit(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: bare_web_view ADDRESS\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
  webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
