#pragma once
// The two scripts of the command bridge. The relay runs in an isolated script world that
// alone can reach the native handler and knows the window's call secret; the page's `invoke`
// talks to it by events on a private link, an element outside the document that is handed to
// the relay once, while the document starts and before any script of the page runs.

#include <string>
#include <string_view>

namespace shell::bridge {

inline constexpr const char* kWorldName = "shell-bridge";
inline constexpr const char* kHandlerName = "shellInvoke";

// Main world: defines window[global_name].invoke(command, args) -> Promise.
std::string page_script(std::string_view global_name);

// Isolated world: passes calls to the native side (a call that carries byte arrays as a
// request of the call address, with `call_secret`) and answers back on the link.
std::string relay_script(std::string_view call_secret);

}  // namespace shell::bridge
