#pragma once
// Gives the web view an X window of its own, child of its toplevel's, once it is realized.
//
// Why: without a GPU, GTK 3 paints a window through cairo on X pixmaps. A view drawn in its
// toplevel's X window makes two pixmaps a frame and holds both at once: GTK's double buffer of
// the painted region and cairo's upload of the page's frame, each the window's size when the
// view fills it. When the display server frees both, glibc's allocator there can find twice
// its threshold free at the heap's top and give the memory back to the kernel, so that every
// frame faults about 10 MB of fresh pages in again (1440x900); whether it does changes from
// launch to launch with a few kilobytes of the heap's state. GTK does not double-buffer a view
// with an X window of its own: one pixmap a frame, freed before the next, which the server
// keeps (bench/README.md has the measurements).
//
// On other windowing systems (Wayland) nothing changes. Returns nothing and never fails: a view
// without an X window of its own is drawn as before.

#include <gtk/gtk.h>

namespace shell {

// Call before `view` is realized; holds for every realization of it.
void give_view_x_window(GtkWidget* view);

}  // namespace shell
