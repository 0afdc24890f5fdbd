#pragma once
// What the UI process gives every web process of the shell as it starts (the web context's
// initialization data of web-process modules), before any page exists in it: a dictionary
// (GVariant type a{sv}).

namespace shell::module_data {

// (s) The program's call key (core/call_key.hpp). Without it no request reaches the call
// address.
inline constexpr const char* kCallKey = "call-key";

// The bridge's call address (gtk/bridge/call_requests.hpp), which the web process guards.
inline constexpr const char* kCallScheme = "shell-call";
inline constexpr const char* kCallAddress = "shell-call://bridge/";

// The folder beside the window module that holds the web-process module.
inline constexpr const char* kModuleFolder = "web-process";

}  // namespace shell::module_data
