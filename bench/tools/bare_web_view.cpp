// The engine's own floor for the frame-rate figure: a GTK window of 1440x900 holding one
// WebKitGTK web view with the engine's defaults and nothing else (no sandbox, no scripts, no
// web-process module, no overlay), loading the address given as its last argument. TLS errors
// are ignored, as MiniBrowser's --ignore-tls-errors does: the stand-in's certificate is a test one.
//
// For taking the yardstick's difference apart, one change at a time:
//   --toolbar   a text entry above the view, as MiniBrowser's window has
//   --settings  MiniBrowser's web settings (developer extras, WebGL, media streams)
//   --margin N  N pixels of the window's own background above the view
//   --native    the view in an X window of its own (gdk_window_ensure_native)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>

namespace {

void quit(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool toolbar = false;
  bool settings = false;
  int margin = 0;
  bool native = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    if (std::strcmp(argv[arg], "--toolbar") == 0) toolbar = true;
    else if (std::strcmp(argv[arg], "--settings") == 0) settings = true;
    else if (std::strcmp(argv[arg], "--native") == 0) native = true;
    else if (std::strcmp(argv[arg], "--margin") == 0 && arg + 2 < argc)
      margin = std::atoi(argv[++arg]);
    else break;
  }
  if (arg != argc - 1) {
    g_printerr("usage: bare_web_view [--toolbar] [--settings] [--margin N] [--native] ADDRESS\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
  webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (settings) {
    WebKitSettings* web_settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_enable_developer_extras(web_settings, TRUE);
    webkit_settings_set_enable_webgl(web_settings, TRUE);
    webkit_settings_set_enable_media_stream(web_settings, TRUE);
  }
  gtk_widget_set_margin_top(view, margin);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  if (toolbar) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_entry_new(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
  } else {
    gtk_container_add(GTK_CONTAINER(window), view);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  if (native && gtk_widget_get_window(view) != nullptr)
    gdk_window_ensure_native(gtk_widget_get_window(view));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[arg]);
  gtk_main();
  return 0;
}
