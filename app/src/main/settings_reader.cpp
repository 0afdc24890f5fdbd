#include "main/settings_reader.hpp"

#include <filesystem>

#include "shell/platform/profile_folder.hpp"

namespace quillmarch {

namespace {

constexpr const char* kSettingsRelativePath = "Quillmarch-Studio/config.json";

}  // namespace

std::optional<std::string> settings_file_path() {
  auto profile = shell::profile_folder();
  if (!profile) return std::nullopt;
  // The system's own join, in UTF-8 both ways: on Windows a backslash before the relative
  // path's forward slash, which Windows takes for a separator too.
  const std::filesystem::path joined =
      std::filesystem::path(std::u8string(profile->begin(), profile->end())) /
      kSettingsRelativePath;
  const std::u8string text = joined.u8string();
  return std::string(text.begin(), text.end());
}

bool is_valid_device_identity(std::string_view text) {
  if (text.size() < 8 || text.size() > 80) return false;
  for (char c : text) {
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace quillmarch
