/*
 * Translates a window declaration into GTK and WebKit calls in three parts: the toplevel's
 * settings, the settings object for a web view, and what is set on the view itself. Optional
 * fields left out make no call, so the toolkit's default stands. Nothing is kept between calls.
 */
#include "gtk/window/window_settings.hpp"

namespace shell {

namespace {

void apply_size_limits(GtkWindow* window, const WindowDecl& decl) {
  // GDK reads just the fields named in `hints`: with a minimum of 400x300 and no maximum, only
  // GDK_HINT_MIN_SIZE is set and the zero maximum is ignored.
  GdkGeometry geometry{};
  int hints = 0;
  if (decl.min_inner_size) {
    geometry.min_width = decl.min_inner_size->width;
    geometry.min_height = decl.min_inner_size->height;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (decl.max_inner_size) {
    geometry.max_width = decl.max_inner_size->width;
    geometry.max_height = decl.max_inner_size->height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
}

}  // namespace

void apply_toplevel_settings(GtkWindow* window, const WindowDecl& decl, GtkWindow* parent) {
  gtk_window_set_title(window, decl.title.c_str());
  // Both sides must be positive; 800x0, for example, sets no default size.
  if (decl.inner_size.width > 0 && decl.inner_size.height > 0)
    gtk_window_set_default_size(window, decl.inner_size.width, decl.inner_size.height);
  apply_size_limits(window, decl);
  // Centring wins when a position is declared as well.
  if (decl.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  else if (decl.position) gtk_window_move(window, decl.position->x, decl.position->y);
  gtk_window_set_resizable(window, decl.resizable);
  gtk_window_set_decorated(window, decl.decorations);
  gtk_window_set_deletable(window, decl.closable);
  gtk_window_set_keep_above(window, decl.always_on_top);
  gtk_window_set_keep_below(window, decl.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, decl.skip_taskbar);
  if (parent != nullptr) gtk_window_set_transient_for(window, parent);
  if (decl.maximized) gtk_window_maximize(window);
  if (decl.fullscreen) gtk_window_fullscreen(window);
}

WebKitSettings* web_view_settings(const WindowDecl& decl) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, decl.javascript_enabled);
  if (decl.user_agent) webkit_settings_set_user_agent(settings, decl.user_agent->c_str());
  // Every request of the page for a new window must reach the new-window hook, also those
  // made without a user gesture; the hook decides whether anything opens.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  return settings;
}

void apply_web_view_settings(WebKitWebView* view, const WindowDecl& decl) {
  GdkRGBA colour;
  // `colour` is used only when the string parses; otherwise the view keeps its background.
  if (decl.background_color && gdk_rgba_parse(&colour, decl.background_color->c_str()))
    webkit_web_view_set_background_color(view, &colour);
}

}  // namespace shell
