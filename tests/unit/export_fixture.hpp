#pragma once
// A temporary home folder with its own desktop for report export tests, plus small file helpers.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/folder.hpp"

namespace export_test {

// A folder opened as report export opens the base folder: never through a link.
inline shell::Folder open_folder(const std::string& path) {
  auto folder = shell::open_folder(path);
  return folder ? std::move(*folder) : shell::Folder();
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// `size` bytes that differ from one position to the next, so a misplaced piece shows.
inline std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + i / 251) & 0xFF);
  return bytes;
}

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline bool exists_no_follow(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Every entry below `folder`, relative, sorted; links are listed, never entered.
inline std::vector<std::string> tree(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    entries.push_back(std::filesystem::relative(it->path(), folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// HOME and XDG_CONFIG_HOME point into a fresh temporary folder whose user-dirs.dirs names a
// desktop folder with a non-ASCII name under $HOME. `outside` is a folder beside the home folder
// that report export must never touch.
class ExportFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qlm-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    home = root + "/home";
    config = root + "/config";
    desktop = home + "/Рабочий стол";
    base = desktop + "/Quillmarch Studio";
    outside = root + "/outside";
    for (const auto& dir : {home, config, desktop, outside}) ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    write_file(config + "/user-dirs.dirs",
               "# written by the test\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n");
    home_env_.emplace("HOME", home);
    config_env_.emplace("XDG_CONFIG_HOME", config);
  }

  void TearDown() override {
    config_env_.reset();
    home_env_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::string root, home, config, desktop, base, outside;

 private:
  std::optional<ScopedEnv> home_env_, config_env_;
};

}  // namespace export_test
