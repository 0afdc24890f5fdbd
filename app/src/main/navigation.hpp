#pragma once
// Which addresses the main window shows itself and which go to the default browser.

#include <string>

#include "shell/app.hpp"
#include "shell/url.hpp"

namespace quillmarch {

// Keeps navigations to the studio host in the window; sends other web addresses out.
bool navigation_hook(const shell::Url& url, const std::string& studio_host);

// Never opens a window of the program; web addresses go to the default browser.
shell::NewWindowAnswer new_window_hook(const shell::Url& url, const shell::NewWindowRequest& request);

// Hands an http or https address to the default browser; other addresses and every failure
// are dropped.
void open_in_browser(const shell::Url& url);

}  // namespace quillmarch
