#include "export/desktop_folder.hpp"

#include <cstdlib>
#include <string_view>

#include "export/messages.hpp"
#include "shell/home_folder.hpp"
#include "shell/read_file.hpp"

namespace quillmarch::export_ {

namespace {

constexpr std::size_t kMaxUserDirsBytes = 1 << 20;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void skip_blanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// XDG_DESKTOP_DIR="$HOME/Folder" or XDG_DESKTOP_DIR="/absolute/folder"; other forms are
// ignored, and a later line wins. No escapes are undone.
std::optional<std::string> desktop_from_user_dirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
  std::optional<std::string> desktop;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    skip_blanks(line);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    skip_blanks(line);
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skip_blanks(line);
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    bool under_home = false;
    if (line.starts_with("$HOME")) {
      line.remove_prefix(5);
      under_home = true;
    } else if (!line.starts_with('/')) {
      continue;
    }
    std::size_t quote = line.rfind('"');
    if (quote == std::string_view::npos) continue;
    std::string_view value = line.substr(0, quote);
    if (!value.empty() && value.back() == '/') value.remove_suffix(1);

    if (under_home) {
      while (!value.empty() && value.front() == '/') value.remove_prefix(1);
      desktop = value.empty() ? home : join(home, value);
    } else {
      desktop = value.empty() ? std::string("/") : std::string(value);
    }
  }
  return desktop;
}

}  // namespace

shell::Result<std::string> desktop_folder_of(const std::optional<std::string>& home,
                                             const std::optional<std::string>& config_home) {
  if (!home || home->empty()) return shell::fail(messages::unknown_path);
  std::string config = config_home && !config_home->empty() ? *config_home : join(*home, ".config");
  if (auto text = shell::read_whole_file(join(config, "user-dirs.dirs"), kMaxUserDirsBytes))
    if (auto desktop = desktop_from_user_dirs(*text, *home)) return *desktop;
  return join(*home, "Desktop");
}

shell::Result<std::string> desktop_folder() {
  return desktop_folder_of(shell::home_folder(), env("XDG_CONFIG_HOME"));
}

}  // namespace quillmarch::export_
