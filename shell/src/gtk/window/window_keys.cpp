/*
 * Answers the window's shortcut keys and Ctrl with the wheel, and passes on what it does not
 * handle. watch() connects the toplevel's key and state events, attach() later adds the view's
 * wheel and full-screen signals; handle_key() and handle_scroll() return true to stop an event
 * there, and both zoom through zoom(). The two full-screen flags are written by signal handlers
 * and read when Escape or F11 is pressed. The handlers hold `this`, so disconnect() must run
 * before the object goes, which the destructor sees to.
 */
#include "gtk/window/window_keys.hpp"

#include "core/zoom_steps.hpp"

namespace shell {

WindowKeys::~WindowKeys() { disconnect(); }

void WindowKeys::watch(GtkWidget* toplevel) {
  toplevel_ = toplevel;
  // A key that fails goes on to the page.
  connections_.push_back(connect_signal<gboolean(GtkWidget*, GdkEventKey*)>(
      toplevel, "key-press-event", "a key of the window", [this](GtkWidget*, GdkEventKey* event) {
        return handle_key(event) ? GDK_EVENT_STOP : GDK_EVENT_PROPAGATE;
      }));
  connections_.push_back(connect_signal<gboolean(GtkWidget*, GdkEventWindowState*)>(
      toplevel, "window-state-event", "the window's state",
      [this](GtkWidget*, GdkEventWindowState* event) {
        // Taken from the reported state rather than set by F11, so it also holds when the window
        // manager changes it.
        fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        return GDK_EVENT_PROPAGATE;
      }));
}

void WindowKeys::attach(WebKitWebView* view) {
  view_ = view;
  connections_.push_back(connect_signal<gboolean(GtkWidget*, GdkEventScroll*)>(
      GTK_WIDGET(view), "scroll-event", "the wheel over the page",
      [this](GtkWidget*, GdkEventScroll* event) {
        return handle_scroll(event) ? GDK_EVENT_STOP : GDK_EVENT_PROPAGATE;
      }));
  // WebKit makes the window full screen (FALSE: its own handling goes on).
  connections_.push_back(connect_signal<gboolean(WebKitWebView*)>(
      view, "enter-fullscreen", "the page's full screen", [this](WebKitWebView*) {
        page_fullscreen_ = true;
        return FALSE;
      }));
  connections_.push_back(connect_signal<gboolean(WebKitWebView*)>(
      view, "leave-fullscreen", "the page's full screen", [this](WebKitWebView*) {
        page_fullscreen_ = false;
        return FALSE;
      }));
}

void WindowKeys::disconnect() {
  connections_.clear();
  toplevel_ = nullptr;
  view_ = nullptr;
}

bool WindowKeys::handle_key(const GdkEventKey* event) {
  // The mask drops Caps Lock and Num Lock, so Ctrl+P still matches with either on; Alt or Super
  // counts as another modifier and leaves the key to the page.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (modifiers & GDK_CONTROL_MASK) != 0;
  const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
  const bool others = (modifiers & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  if (others) return false;
  // Shift or Caps Lock turns r into R; lowering it lets one case serve both.
  const guint key = gdk_keyval_to_lower(event->keyval);
  GtkWindow* window = GTK_WINDOW(toplevel_);
  // Until the page's view exists only the window's own keys act.
  if (view_ == nullptr && (ctrl || key == GDK_KEY_F5)) return false;

  if (!ctrl) {
    switch (key) {
      case GDK_KEY_F11:
        if (shift) return false;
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
    // Shift is not checked for these: on a US layout plus is Shift with = and underscore is Shift
    // with minus.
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
  webkit_web_view_set_zoom_level(view_,
                                 next_zoom_level(webkit_web_view_get_zoom_level(view_), larger));
}

bool WindowKeys::handle_scroll(const GdkEventScroll* event) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  // Exactly Ctrl: with Shift held as well, the wheel stays the page's.
  if (modifiers != GDK_CONTROL_MASK) return false;
  switch (event->direction) {
    case GDK_SCROLL_UP: zoom(true); return true;
    case GDK_SCROLL_DOWN: zoom(false); return true;
    case GDK_SCROLL_SMOOTH:
      // Only the sign counts: a delta of -0.2 and one of -3 each zoom in by one step, and 0
      // changes nothing but is still consumed.
      if (event->delta_y < 0) zoom(true);
      if (event->delta_y > 0) zoom(false);
      return true;
    default: return false;
  }
}

}  // namespace shell
