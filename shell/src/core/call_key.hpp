#pragma once
// The program's call key: random text that begins the call secret of each of its windows, so
// that the web process can tell a request the bridge's relay sends to the call address from
// one a page or a frame makes up, before the engine hands the request's body to the UI
// process. The UI process gives the key to every web process as it starts (before any page
// exists in it); only the relay scripts, in a script world no page reaches, hold it besides.
// Portable, and built into the web-process module too: it needs nothing but the standard
// library.

#include <string_view>

namespace shell {

// Whether a request of `address` may go on to the UI process's handler of the call address:
// only when it starts with `call_address` followed by `key`. The UI process still judges it
// against the window's whole secret (core/call_message.hpp). An empty key lets none pass.
bool may_reach_call_handler(std::string_view address, std::string_view call_address,
                            std::string_view key);

}  // namespace shell
