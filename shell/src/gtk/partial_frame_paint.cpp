#include "gtk/partial_frame_paint.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <new>

namespace shell {

namespace {

constexpr guint kCornerLagMs = 1000;

// Owned by the toplevel's GdkWindow (object data): it dies with the window, its timer with it.
struct CornerState {
  GdkWindow* window = nullptr;  // the owner
  guint catch_up = 0;           // the pending frame of the left-out pixel, or 0
};

GQuark state_quark() { return g_quark_from_static_string("quillmarch-partial-frame-paint"); }

cairo_rectangle_int_t corner_of(GdkWindow* window) {
  return {gdk_window_get_width(window) - 1, gdk_window_get_height(window) - 1, 1, 1};
}

gboolean paint_corner(gpointer data) {
  auto* state = static_cast<CornerState*>(data);
  state->catch_up = 0;
  const cairo_rectangle_int_t corner = corner_of(state->window);
  gdk_window_invalidate_rect(state->window, &corner, TRUE);
  return G_SOURCE_REMOVE;
}

void forget_state(gpointer data) {
  auto* state = static_cast<CornerState*>(data);
  if (state->catch_up != 0) g_source_remove(state->catch_up);
  delete state;
}

// Called with every area invalidated in the toplevel or its child windows, in the toplevel's
// coordinates, before it joins the next frame's update area.
void leave_corner_out(GdkWindow* window, cairo_region_t* region) {
  auto* state = static_cast<CornerState*>(g_object_get_qdata(G_OBJECT(window), state_quark()));
  if (state == nullptr) return;
  const cairo_rectangle_int_t whole{0, 0, gdk_window_get_width(window),
                                    gdk_window_get_height(window)};
  if (whole.width < 2 || whole.height < 2) return;
  if (cairo_region_contains_rectangle(region, &whole) != CAIRO_REGION_OVERLAP_IN) return;
  const cairo_rectangle_int_t corner = corner_of(window);
  cairo_region_subtract_rectangle(region, &corner);
  if (state->catch_up == 0) state->catch_up = g_timeout_add(kCornerLagMs, paint_corner, state);
}

void watch_window(GtkWidget* toplevel) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  if (g_object_get_qdata(G_OBJECT(window), state_quark()) != nullptr) return;
  auto* state = new (std::nothrow) CornerState{window, 0};
  if (state == nullptr) return;  // out of memory: frames are painted whole, as without the watch
  g_object_set_qdata_full(G_OBJECT(window), state_quark(), state, forget_state);
  gdk_window_set_invalidate_handler(window, leave_corner_out);
#else
  (void)toplevel;
#endif
}

void on_realize(GtkWidget* toplevel, gpointer) { watch_window(toplevel); }

}  // namespace

void paint_frames_partially(GtkWidget* toplevel) {
  // The toplevel owns the handler: a later realization (a new X window) is watched too.
  g_signal_connect(toplevel, "realize", G_CALLBACK(on_realize), nullptr);
  if (gtk_widget_get_realized(toplevel)) watch_window(toplevel);
}

}  // namespace shell
