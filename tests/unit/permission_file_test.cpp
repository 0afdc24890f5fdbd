// The file of the permission answers: what start-up reads from whatever is in its place, and
// the whole-file replacement.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "posix/permission_file.hpp"
#include "temp_folder.hpp"

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before anything reads it.
void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string content(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(PermissionFile, ReadsOnlyARegularFileOfBoundedSize) {
  const std::string kept = "{\"https://a.example\": {\"camera\": true}}\n";
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the kept text is handed in
    // as an argument.
    void (*make)(const std::string& path, const std::string& kept);
    std::string expected;
  };
  // Whatever is not a regular file reads as empty text, just like a missing one. The FIFO has no
  // writer, so an ordinary blocking open for reading would hang here. The size limit is inclusive:
  // 1 << 20 = 1048576 bytes come back whole, and one byte more gives nothing rather than a
  // shortened text.
  const Case cases[] = {
      {"a file", [](const std::string& p, const std::string& k) { put(p, k); }, kept},
      {"missing", [](const std::string&, const std::string&) {}, ""},
      {"a FIFO, no writer",
       [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }, ""},
      {"a folder", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); }, ""},
      {"a link to a file",
       [](const std::string& p, const std::string& k) {
         // The target holds readable text, so an empty result shows that the link was refused, not
         // followed.
         put(p + ".target", k);
         ASSERT_EQ(symlink((p + ".target").c_str(), p.c_str()), 0);
       },
       ""},
      {"1 MiB", [](const std::string& p, const std::string&) { put(p, std::string(1 << 20, ' ')); },
       std::string(1 << 20, ' ')},
      {"1 MiB and a byte",
       [](const std::string& p, const std::string&) { put(p, std::string((1 << 20) + 1, ' ')); },
       ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    c.make(folder / "permissions.json", kept);
    EXPECT_EQ(shell::read_permission_file(folder.path()), c.expected) << c.what;
  }
  EXPECT_EQ(shell::read_permission_file("/nonexistent/folder"), "");
}

TEST(PermissionFile, ReplacesTheFileWhole) {
  TempFolder folder;
  // A leftover .new file must neither stop the next write nor survive it.
  put(folder / "permissions.json.new", "left by a crash");
  put(folder / "permissions.json", "old");
  ASSERT_TRUE(shell::write_permission_file(folder.path(), "new\n"));
  EXPECT_EQ(content(folder / "permissions.json"), "new\n");
  EXPECT_EQ(access((folder / "permissions.json.new").c_str(), F_OK), -1);
  struct stat info {};
  ASSERT_EQ(stat((folder / "permissions.json").c_str(), &info), 0);
  // The mask drops the file type bits. The answers end up readable and writable by their owner
  // alone, whatever mode the old file had.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The message names the folder when that is missing, but the file itself when the rename fails
  // below.
  auto missing = shell::write_permission_file(folder / "missing", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), folder / "missing" + ": No such file or directory (os error 2)");

  // A folder in the file's place: the rename fails and nothing new is left.
  TempFolder other;
  ASSERT_EQ(mkdir((other / "permissions.json").c_str(), 0700), 0);
  auto blocked = shell::write_permission_file(other.path(), "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), other / "permissions.json" + ": Is a directory (os error 21)");
  EXPECT_EQ(access((other / "permissions.json.new").c_str(), F_OK), -1);
}

}  // namespace
