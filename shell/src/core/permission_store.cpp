/*
 * Keeps yes-or-no answers in a map from origin to kind name to boolean, and turns that map into
 * JSON text and back. Lookups, updates and the stored document share the names from
 * permission_name.
 */
#include "core/permission_store.hpp"

#include <nlohmann/json.hpp>

namespace shell {

// These names are the keys of the stored document: changing one leaves the answers saved under the
// old name unfound.
std::string_view permission_name(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notifications: return "notifications";
    case PermissionKind::Microphone: return "microphone";
    case PermissionKind::Camera: return "camera";
    case PermissionKind::MicrophoneAndCamera: return "microphone-and-camera";
    case PermissionKind::ScreenCapture: return "screen-capture";
    case PermissionKind::Geolocation: return "geolocation";
    case PermissionKind::Clipboard: return "clipboard";
    case PermissionKind::PointerLock: return "pointer-lock";
    case PermissionKind::MediaKeySystem: return "media-key-system";
  }
  return "unknown";
}

PermissionStore PermissionStore::parse(std::string_view json) {
  PermissionStore store;
  nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
  if (!document.is_object()) return store;
  for (const auto& [origin, kinds] : document.items()) {
    if (!kinds.is_object()) continue;
    for (const auto& [kind, allowed] : kinds.items()) {
      // An origin enters the map only with its first boolean. Kind names are not checked here, so
      // an unknown one is kept and written out again.
      if (allowed.is_boolean()) store.answers_[origin][kind] = allowed.get<bool>();
    }
  }
  return store;
}

std::string PermissionStore::serialize() const {
  // Starts as an object so that an empty store is written as {} and not as null.
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [origin, kinds] : answers_) {
    for (const auto& [kind, allowed] : kinds) document[origin][kind] = allowed;
  }
  return document.dump(2) + "\n";
}

// Nothing means no answer was recorded, which differs from a recorded false.
std::optional<bool> PermissionStore::answer(const std::string& origin, PermissionKind kind) const {
  auto found = answers_.find(origin);
  if (found == answers_.end()) return std::nullopt;
  auto answer = found->second.find(std::string(permission_name(kind)));
  if (answer == found->second.end()) return std::nullopt;
  return answer->second;
}

void PermissionStore::remember(const std::string& origin, PermissionKind kind, bool allowed) {
  answers_[origin][std::string(permission_name(kind))] = allowed;
}

}  // namespace shell
