#pragma once
// Gives the web view an X window of its own, child of its toplevel's, once it is realized.
//
// Why: without a GPU, GTK 3 paints a window through cairo on X pixmaps. Each frame of the view is
// drawn into a pixmap the size of the region painted (GTK's double buffer, made anew for each
// paint), the page's frame uploaded through another pixmap, and the first copied to the window.
// With the view drawn in its toplevel's X window and filling it, both pixmaps have the window's
// size, the size of the largest pixmap the display server has yet freed; glibc's allocator in the
// server then keeps them on its heap and, when both are freed, finds twice that size free at the
// heap's top, its trim threshold, and gives the memory back to the kernel: every frame faults
// about 10 MB of fresh pages in again (1440x900), launch after launch or not at all, by a few
// bytes of the heap's state. The view in an X window of its own is painted on its own and
// leaves the server's heap alone (the bench README has the measurements).
//
// On other windowing systems (Wayland) nothing changes. Returns nothing and never fails: a view
// without an X window of its own is drawn as before.

#include <gtk/gtk.h>

namespace shell {

// Call before `view` is realized; holds for every realization of it.
void give_view_x_window(GtkWidget* view);

}  // namespace shell
