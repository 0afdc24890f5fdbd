/*
 * Finds the user's download and desktop folders by looking up a key in the `user-dirs.dirs` file
 * of the configuration folder, with a fixed name under the home folder as the fallback. The
 * functions without parameters gather the home folder and XDG_CONFIG_HOME and pass them to their
 * `_of` counterparts. The file is read again at each lookup; nothing is kept between calls.
 */
#include "shell/posix/user_folders.hpp"

#include <cstdlib>

#include "shell/platform/desktop_folder.hpp"
#include "shell/posix/home_folder.hpp"
#include "shell/posix/read_file.hpp"

namespace shell {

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

// The length check keeps the root folder `/` from becoming an empty path.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> user_dirs_entry(std::string_view key, const std::string& home,
                                           const std::optional<std::string>& config_home) {
  const std::string config =
      config_home && !config_home->empty() ? *config_home : join(home, ".config");
  std::optional<std::string> text_read =
      read_whole_file(join(config, "user-dirs.dirs"), kMaxUserDirsBytes);
  if (!text_read) return std::nullopt;
  std::string_view text = *text_read;

  // A later valid line replaces an earlier one, and a malformed line leaves the earlier result in
  // place.
  std::optional<std::string> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    skip_blanks(line);
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    skip_blanks(line);
    // Also turns away a longer name that merely begins with the key, such as XDG_DESKTOP_DIR_2 for
    // XDG_DESKTOP_DIR.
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
    // The last quote of the line ends the value, so whatever follows it is dropped.
    std::size_t quote = line.rfind('"');
    if (quote == std::string_view::npos) continue;
    std::string_view value = line.substr(0, quote);
    // With home `/home/u`, the line value `"$HOME/Files/"` leaves `/Files/` here, is joined as
    // `/home/u/Files/` and ends as `/home/u/Files`.
    if (under_home) {
      while (!value.empty() && value.front() == '/') value.remove_prefix(1);
      found = value.empty() ? home : join(home, value);
    } else {
      found = std::string(value);
    }
    found = without_trailing_slashes(std::move(*found));
  }
  return found;
}

Result<std::string> download_folder_of(const std::optional<std::string>& home,
                                       const std::optional<std::string>& config_home) {
  if (!home || home->empty()) return fail("unknown home folder");
  const std::string home_path = without_trailing_slashes(*home);
  std::optional<std::string> entry = user_dirs_entry("XDG_DOWNLOAD_DIR", home_path, config_home);
  // An entry naming the home folder itself counts as no entry. Entries come back without trailing
  // slashes, so the comparison needs `home_path` trimmed too.
  if (entry && *entry != home_path) return *entry;
  return join(home_path, "Downloads");
}

Result<std::string> download_folder() {
  return download_folder_of(home_folder(), env("XDG_CONFIG_HOME"));
}

Result<std::string> desktop_folder_of(const std::optional<std::string>& home,
                                      const std::optional<std::string>& config_home) {
  if (!home || home->empty()) return fail("unknown path");
  // Unlike the download folder, an entry equal to the home folder is accepted here.
  if (auto desktop = user_dirs_entry("XDG_DESKTOP_DIR", *home, config_home)) return *desktop;
  std::string path = *home;
  if (path.back() != '/') path += '/';
  return path + "Desktop";
}

Result<std::string> desktop_folder() {
  return desktop_folder_of(home_folder(), env("XDG_CONFIG_HOME"));
}

}  // namespace shell
