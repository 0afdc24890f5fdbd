#include "main/settings_reader.hpp"

#include <filesystem>

#include "shell/posix/home_folder.hpp"

namespace quillmarch {

namespace {

constexpr const char* kSettingsRelativePath = "Quillmarch-Studio/config.json";

}  // namespace

std::optional<std::string> settings_file_path() {
  auto home = shell::home_folder();
  if (!home) return std::nullopt;
  return (std::filesystem::path(*home) / kSettingsRelativePath).string();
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
