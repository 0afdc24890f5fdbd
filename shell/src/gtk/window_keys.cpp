/*
 * Handles a window's shortcut keys and zooming with Ctrl and the wheel through static GTK
 * callbacks, each given this object as its user data. watch() connects those of the toplevel and
 * attach() those of the view, so keys that need the view are left alone until it exists. The
 * window-state and full-screen callbacks keep two flags, from which handle_key() tells the
 * window's own full screen from the page's. disconnect() removes the callbacks and must run while
 * both widgets are still alive.
 */
#include "gtk/window_keys.hpp"

#include "core/zoom_steps.hpp"

namespace shell {

WindowKeys::~WindowKeys() { disconnect(); }

void WindowKeys::watch(GtkWidget* toplevel) {
  toplevel_ = toplevel;
  g_signal_connect(toplevel, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(toplevel, "window-state-event", G_CALLBACK(on_window_state), this);
}

void WindowKeys::attach(WebKitWebView* view) {
  view_ = view;
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), this);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(on_page_fullscreen), this);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(on_page_fullscreen_left), this);
}

void WindowKeys::disconnect() {
  // Each handler was connected with `this` as its data, so one call per widget removes them; a
  // null widget has none connected.
  if (toplevel_ != nullptr) g_signal_handlers_disconnect_by_data(toplevel_, this);
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  toplevel_ = nullptr;
  view_ = nullptr;
}

gboolean WindowKeys::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  // A C++ exception must not unwind through GTK's C frames; a key that fails goes on to the page.
  try {
    return static_cast<WindowKeys*>(self)->handle_key(event) ? GDK_EVENT_STOP : GDK_EVENT_PROPAGATE;
  } catch (...) {
    return GDK_EVENT_PROPAGATE;
  }
}

bool WindowKeys::handle_key(const GdkEventKey* event) {
  // Lock keys are masked out, so Ctrl+R works with Num Lock on, while Ctrl+Alt+R counts as having
  // another modifier and is passed on.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (modifiers & GDK_CONTROL_MASK) != 0;
  const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
  const bool others = (modifiers & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  if (others) return false;
  const guint key = gdk_keyval_to_lower(event->keyval);
  GtkWindow* window = GTK_WINDOW(toplevel_);
  // Until the page's view exists only the window's own keys act.
  if (view_ == nullptr && (ctrl || key == GDK_KEY_F5)) return false;

  if (!ctrl) {
    switch (key) {
      case GDK_KEY_F11:
        if (shift) return false;
        // The flag changes only when the window-state event arrives, not here.
        if (fullscreen_) gtk_window_unfullscreen(window);
        else gtk_window_fullscreen(window);
        return true;
      case GDK_KEY_Escape:
        // The page's own full screen is WebKit's to end; ours ends here.
        if (shift || !fullscreen_ || page_fullscreen_) return false;
        gtk_window_unfullscreen(window);
        return true;
      case GDK_KEY_F5:
        shift ? webkit_web_view_reload_bypass_cache(view_) : webkit_web_view_reload(view_);
        return true;
      default: return false;
    }
  }
  switch (key) {
    // Shift is let through here because many layouts need it to type plus or underscore.
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: zoom(true); return true;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract: zoom(false); return true;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      if (shift) return false;
      webkit_web_view_set_zoom_level(view_, 1.0);
      return true;
    case GDK_KEY_r:
      shift ? webkit_web_view_reload_bypass_cache(view_) : webkit_web_view_reload(view_);
      return true;
    case GDK_KEY_p: {
      if (shift) return false;
      g_autoptr(WebKitPrintOperation) print = webkit_print_operation_new(view_);
      // Returns once the dialog is closed.
      webkit_print_operation_run_dialog(print, window);
      return true;
    }
    default: return false;
  }
}

void WindowKeys::zoom(bool larger) {
  // The step starts from the view's present level, so no zoom level is kept here.
  webkit_web_view_set_zoom_level(view_,
                                 next_zoom_level(webkit_web_view_get_zoom_level(view_), larger));
}

gboolean WindowKeys::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK) return GDK_EVENT_PROPAGATE;
  auto* keys = static_cast<WindowKeys*>(self);
  switch (event->direction) {
    case GDK_SCROLL_UP: keys->zoom(true); return GDK_EVENT_STOP;
    case GDK_SCROLL_DOWN: keys->zoom(false); return GDK_EVENT_STOP;
    case GDK_SCROLL_SMOOTH:
      // Touchpads and fine wheels report a delta here: -0.5 zooms in one step, 1.5 zooms out one,
      // and 0 does nothing yet still stops the event.
      if (event->delta_y < 0) keys->zoom(true);
      if (event->delta_y > 0) keys->zoom(false);
      return GDK_EVENT_STOP;
    default: return GDK_EVENT_PROPAGATE;
  }
}

gboolean WindowKeys::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<WindowKeys*>(self)->fullscreen_ =
      (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return GDK_EVENT_PROPAGATE;
}

gboolean WindowKeys::on_page_fullscreen(WebKitWebView*, gpointer self) {
  static_cast<WindowKeys*>(self)->page_fullscreen_ = true;
  return FALSE;  // WebKit makes the window full screen
}

gboolean WindowKeys::on_page_fullscreen_left(WebKitWebView*, gpointer self) {
  static_cast<WindowKeys*>(self)->page_fullscreen_ = false;
  return FALSE;
}

}  // namespace shell
