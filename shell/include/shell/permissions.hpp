#pragma once
// What a page may ask of the user (notifications, microphone, camera, location ...) and how a
// window asks.

#include <functional>
#include <string>

namespace shell {

enum class PermissionKind {
  Notifications,
  Microphone,
  Camera,
  MicrophoneAndCamera,
  ScreenCapture,
  Geolocation,
  Clipboard,
  PointerLock,
  MediaKeySystem,
};

// A window's permission prompts: only pages of `host` over https are asked about, everything
// else is refused without a prompt. The answers are kept per origin in `store_path`, a file
// in the application's data folder.
struct PermissionPrompts {
  std::string host;
  // The question put to the user, naming the host and what it asks for.
  std::function<std::string(PermissionKind, const std::string& host)> question;
  std::string allow_label;
  std::string deny_label;
};

}  // namespace shell
