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

// A window's permission prompts: only requests of the top document of `origin` (an https
// origin, written as Url::origin gives it: scheme, host and a port other than the default) are
// asked about; requests of other pages and of frames of other origins are refused without a
// prompt. The answers are kept per origin in "permissions.json" in the application's data
// folder.
struct PermissionPrompts {
  std::string origin;
  // The question put to the user, naming the origin's host and what it asks for.
  std::function<std::string(PermissionKind, const std::string& host)> question;
  std::string allow_label;
  std::string deny_label;
};

}  // namespace shell
