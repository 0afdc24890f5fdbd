#pragma once
// Which addresses the main window shows itself and which go to the default browser.

#include "main/studio_origin.hpp"
#include "shell/core/url.hpp"
#include "shell/platform/app.hpp"

namespace quillmarch {

// Asked before each navigation of the main window's top document: keeps web addresses of
// the studio host in the window and sends other web addresses, mailto: and tel: out; lets a
// blob: address load only when the studio origin made it; leaves other schemes to the web
// view.
bool navigation_hook(const shell::Url& url, const StudioOrigin& studio);

// Never opens a window of the program; web, mailto: and tel: addresses go to the default
// browser.
shell::NewWindowAnswer new_window_hook(const shell::Url& url,
                                       const shell::NewWindowRequest& request);

// Hands an http, https, mailto: or tel: address to the system's handler of its scheme (one
// argument, no shell, not waited for); other addresses and every failure are dropped.
void open_in_browser(const shell::Url& url);

}  // namespace quillmarch
