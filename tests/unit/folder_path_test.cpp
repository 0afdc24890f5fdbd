// Making a folder with the missing folders above it, on a file system kept in memory.

#include "shell/core/folder_path.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "shell/core/system_error.hpp"

namespace {

struct Case {
  const char* name;
  std::set<std::string> folders;   // there before
  std::set<std::string> refusing;  // making these fails with EACCES
  std::string path;
  std::vector<std::string> made;  // in this order
  int error;                      // 0: success
};

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/", and "a" gives the empty string. No
// case lists an empty folder name, so the relative path finds no parent and ends in ENOENT.
std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

TEST(FolderPath, MakesTheMissingFoldersTopDown) {
  const std::vector<Case> cases = {
      {"already there", {"/", "/a"}, {}, "/a", {}, 0},
      {"one missing", {"/", "/a"}, {}, "/a/b", {"/a/b"}, 0},
      {"three missing", {"/", "/a"}, {}, "/a/b/c/d", {"/a/b", "/a/b/c", "/a/b/c/d"}, 0},
      {"refused on the way up", {"/"}, {"/a"}, "/a/b", {}, EACCES},
      {"refused on the way down", {"/", "/a"}, {"/a/b/c"}, "/a/b/c/d", {"/a/b"}, EACCES},
      {"no folder above exists", {}, {}, "/a/b", {}, ENOENT},
      {"a relative path with nothing above", {}, {}, "a", {}, ENOENT},
  };
  for (const auto& c : cases) {
    // Copied because make_one adds to it while the row stays const.
    std::set<std::string> folders = c.folders;
    std::vector<std::string> made;
    // The order of the checks matters: an existing folder succeeds without being recorded, and a
    // missing parent answers ENOENT before a refusal is looked at. With "/a" absent and refused,
    // "/a/b" gives ENOENT and "/a" gives EACCES, which is the error the whole call must end with.
    auto make_one = [&](const std::string& path) {
      if (folders.count(path) != 0) return 0;
      if (folders.count(parent_of(path)) == 0) return ENOENT;
      if (c.refusing.count(path) != 0) return EACCES;
      folders.insert(path);
      made.push_back(path);
      return 0;
    };
    auto result = shell::make_folder_path(c.path, make_one, parent_of);
    EXPECT_EQ(made, c.made) << c.name;
    if (c.error == 0) {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      // Stops on an unexpected success, since the lines below read the error.
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.system_error(), c.error) << c.name;
      EXPECT_EQ(result.error(), shell::system_error_text(c.error)) << c.name;
    }
  }
}

}  // namespace
