// The program's local content as the Windows build carries it: packed on the build machine,
// decompressed on Windows, every file the same bytes as in the source tree, and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "shell/core/local_content.hpp"

namespace packed_app_content {
const shell::LocalContent& content();
}

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the packed folders, keyed as the local origin names it (hidden ones are left
// out by the packing).
std::map<std::string, fs::path> source_files() {
  std::map<std::string, fs::path> files;
  std::string folders = QUILLMARCH_LOCAL_CONTENT_FOLDERS;
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find('|', start);
    if (end == std::string::npos) end = folders.size();
    fs::path folder = folders.substr(start, end - start);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string relative = entry.path().lexically_relative(folder).generic_string();
      if (!entry.is_regular_file() || relative.starts_with('.') ||
          relative.find("/.") != std::string::npos)
        continue;
      files.emplace("/" + relative, entry.path());
    }
    start = end + 1;
  }
  return files;
}

TEST(PackedContent, EveryFileDecompressesToItsSourceBytes) {
  const auto& content = packed_app_content::content();
  auto files = source_files();
  ASSERT_FALSE(files.empty());
  ASSERT_EQ(content.files().size(), files.size());
  for (const auto& [key, path] : files) {
    auto served = content.serve(key);
    ASSERT_TRUE(served) << key << ": " << served.error();
    EXPECT_EQ(served->body, read_bytes(path)) << key;
  }
}

TEST(PackedContent, TheRootServesTheBootPage) {
  auto served = packed_app_content::content().serve("/");
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(served->content_type.rfind("text/html", 0), 0u) << served->content_type;
}

}  // namespace
