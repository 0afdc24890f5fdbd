#pragma once
// The session's runtime folder ($XDG_RUNTIME_DIR) as the web engine needs it. The engine makes
// the sockets of its web process's sandbox there and, when it cannot (a folder of another user,
// a folder that is not there), ends the program with a trap before any window shows. A runtime
// folder that is not this user's own is no folder of this session's anyway: nothing there
// (a display's or a sound server's socket) could be used.

#include <string>

namespace shell {

// Keeps $XDG_RUNTIME_DIR when it is unset or names a folder of this user's that the user may
// write and enter. Otherwise points it at the private folder the single-instance check falls
// back to ("/tmp/<identifier>-<uid>", else the state folder; posix/runtime_folder.hpp), or,
// when there is none, removes it: GLib then gives the engine the user's cache folder.
// Call at the start of the program, before any thread starts.
void settle_session_runtime_folder(const std::string& identifier);

}  // namespace shell
