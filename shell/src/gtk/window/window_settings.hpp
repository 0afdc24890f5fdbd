#pragma once
// How a window declaration becomes GTK and WebKit settings.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/manifest.hpp"

namespace shell {

// Title, sizes and limits, placement, decorations and stacking of the toplevel. `parent` is
// the toplevel of the declared parent window, or null.
void apply_toplevel_settings(GtkWindow* window, const WindowDecl& decl, GtkWindow* parent);

// A new reference to the web view's settings.
WebKitSettings* web_view_settings(const WindowDecl& decl);

// What is set on the web view itself once it exists.
void apply_web_view_settings(WebKitWebView* view, const WindowDecl& decl);

}  // namespace shell
