#pragma once
// The messages between the navigation guard in the UI process and its half in the web process.

namespace shell::navigation_messages {

// UI → web process, one string: the address of a navigation let go as a frame's.
inline constexpr const char* kUnplaced = "shell-navigation-unplaced";
// UI → web process, one string: the address of a load of the top document the hook let go.
inline constexpr const char* kPlaced = "shell-navigation-placed";
// Web process → UI, one string: that address was the top document's own load, held back
// before its request was sent.
inline constexpr const char* kHeldBack = "shell-navigation-held-back";

// What a held-back request asks for instead: an address of no scheme the web view knows, so
// that the load fails before anything is sent and the page on screen stays. (Cancelling the
// request outright makes the engine put an empty document in the page's place.)
inline constexpr const char* kHeldBackAddress = "shell-held-back:";

// The folder beside the window module that holds the web-process module.
inline constexpr const char* kModuleFolder = "web-process";

}  // namespace shell::navigation_messages
