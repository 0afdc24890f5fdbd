#pragma once
// The options the environment is created with: the runtime version the SDK was made for, and
// the program's own URL schemes (secure, with an authority: <scheme>://localhost/), which no
// other origin may reach.

#include <WebView2.h>

#include <string>
#include <vector>

#include "shell/webview2/handler.hpp"

namespace shell::webview2 {

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::vector<std::string> own_schemes);

}  // namespace shell::webview2
