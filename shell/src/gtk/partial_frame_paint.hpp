#pragma once
// Keeps the page's frames from repainting the whole window through software OpenGL.
//
// Once the web view has made an OpenGL context on its toplevel, GTK 3 paints that toplevel
// through OpenGL, and on X11 a frame whose update area covers the whole window is painted whole
// and its buffers swapped; any other frame is copied to the screen as its painted part alone.
// Without a GPU that OpenGL is Mesa's software renderer, and each whole-window swap costs the
// X server tens of milliseconds (at 1440x900 on Xvfb, about 30 ms of the server's CPU a frame):
// a view that fills its window, as ours does, repaints all of it at every frame of the page.
//
// While watched, a frame that would cover the whole toplevel leaves out the window's
// bottom-right pixel, so that GTK copies the painted part only. That pixel is painted by a
// frame of its own, at most one second after it was left out: it lags the page by up to a
// second while the page animates and is exact once the page is still. Nothing runs while
// no frame is left out. Only X11 windows are watched; on other backends nothing changes.

#include <gtk/gtk.h>

namespace shell {

// Watches `toplevel` from its realization on (at once when it is realized already). The
// watch ends with the toplevel's X window.
void paint_frames_partially(GtkWidget* toplevel);

}  // namespace shell
