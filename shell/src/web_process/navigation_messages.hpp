#pragma once
// The messages between the navigation guard in the UI process and its half in the web process.

namespace shell::navigation_messages {

// UI → web process, one string: the address of a navigation let go as a frame's.
inline constexpr const char* kUnplaced = "shell-navigation-unplaced";
// Web process → UI, one string: that address was the top document's own load, held back
// before its request was sent.
inline constexpr const char* kHeldBack = "shell-navigation-held-back";

// The folder beside the window module that holds the web-process module.
inline constexpr const char* kModuleFolder = "web-process";

}  // namespace shell::navigation_messages
