#pragma once
// The web process's half of the call address's guard: a request to the bridge's call address
// that does not carry the program's call key (one a page or a frame made up) is cancelled here,
// before the engine hands its body to the UI process, where a body of hundreds of megabytes
// would be copied, and the UI process held up, only to be refused. The page's fetch fails at
// once with a network error; nothing is sent. The UI process still judges every request that
// passes against the window's whole secret.

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace shell {

// `call_key` outlives the page (it lives as long as the module).
void guard_call_address(WebKitWebPage* page, const std::string& call_key);

}  // namespace shell
