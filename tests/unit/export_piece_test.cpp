// Piece paths and writing pieces inside a staging folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "export/piece_path.hpp"
#include "export/write_piece.hpp"
#include "export_fixture.hpp"

using namespace quillmarch::export_;
using namespace export_test;

namespace {

// Writes pieces into a staging folder and checks on disk what arrived and what was refused. The
// writer gets the open parent folder, the name "stage" and a relative file path, while the checks
// read through full paths. A first piece must create its file and a later one must find it, so
// tests alter the disk between two calls to act as another program. Whatever is put in the way,
// the folder outside has to stay unchanged.
class ExportPieces : public ExportFolders {
 protected:
  void SetUp() override {
    ExportFolders::SetUp();
    staging = root + "/stage";
    ASSERT_EQ(mkdir(staging.c_str(), 0755), 0);
    root_fd = open_folder(root);
    ASSERT_TRUE(root_fd.valid());
  }

  // The staging folder is passed by name on each call, so its removal between two pieces shows up
  // as an error of the next one.
  shell::Result<void> piece(const std::string& file, std::span<const std::uint8_t> bytes,
                            bool first) {
    return write_piece(root_fd, "stage", file, bytes, first);
  }
  shell::Result<void> piece(const std::string& file, const std::string& content, bool first) {
    return piece(file, bytes_of(content), first);
  }

  std::string staging;
  shell::Folder root_fd;
};

}  // namespace

TEST(ValidatePiecePath, RefusesAllButPlainRelativeNames) {
  // Backslash and colon are ordinary name characters on Linux but are refused here as well. The
  // entry with a zero byte needs its explicit length: as a plain literal it would end at "a",
  // which is a valid path.
  const std::string refused[] = {
      "",        "/a.txt", "a/", "a//b.txt", "./a.txt", "a/../b.txt",           "a\\b.txt",
      "C:a.txt", "a:b",    "..", ".",        "a/.",     std::string("a\0b", 3), "/",
      "//"};
  for (const auto& file : refused) {
    auto r = validate_piece_path(file);
    ASSERT_FALSE(r.ok()) << file;
    EXPECT_EQ(r.error(), "Недопустимый путь к файлу результата") << file;
  }
  // Dots are refused only when they make up a whole level, as "." or ".."; "..." and "..c" are
  // plain names.
  for (const auto& file :
       {"a", "a.txt", "img/one.png", "a/b/c/d.txt", ".hidden", "...", "a..b/..c", "файл 1.txt"})
    EXPECT_TRUE(validate_piece_path(file).ok()) << file;
}

TEST_F(ExportPieces, FirstPieceCreatesLaterPiecesAppend) {
  ASSERT_TRUE(piece("report.html", "<h1>", true).ok());
  ASSERT_TRUE(piece("report.html", "", false).ok());
  ASSERT_TRUE(piece("report.html", "Итоги</h1>", false).ok());
  EXPECT_EQ(read_file(staging + "/report.html"), "<h1>Итоги</h1>");

  // An empty first piece must still create the file. read_file gives no value for a missing file,
  // so comparing with "" also proves that it exists.
  ASSERT_TRUE(piece("empty.txt", "", true).ok());
  EXPECT_EQ(read_file(staging + "/empty.txt"), "");

  auto big = pattern(kMaxPieceBytes, 3);
  ASSERT_TRUE(piece("big.bin", big, true).ok());
  ASSERT_TRUE(piece("big.bin", big, false).ok());
  std::string expected(big.begin(), big.end());
  EXPECT_EQ(read_file(staging + "/big.bin"), expected + expected);
}

TEST_F(ExportPieces, FolderLevelsAreCreatedAndFound) {
  ASSERT_TRUE(piece("img/one.png", "1", true).ok());
  struct stat st;
  ASSERT_EQ(lstat((staging + "/img").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The img folder exists by now, so a first piece must accept a level it finds and insist only on
  // a new file.
  ASSERT_TRUE(piece("img/two.png", "2", true).ok());
  ASSERT_TRUE(piece("img/one.png", "+", false).ok());
  ASSERT_TRUE(piece("a/b/c/d.txt", "deep", true).ok());
  EXPECT_EQ(read_file(staging + "/img/one.png"), "1+");
  EXPECT_EQ(read_file(staging + "/img/two.png"), "2");
  EXPECT_EQ(read_file(staging + "/a/b/c/d.txt"), "deep");
}

TEST_F(ExportPieces, PathLongerThanTheSystemPathLimit) {
  // 2,100 levels of two characters and "f.txt" make 4,205 characters, over the 4,096 that Linux
  // takes in one path, so the levels have to be opened one after another. The file cannot be read
  // back by its full path either; the third call, refused with "File exists", proves that it is
  // there.
  std::string file;
  for (int i = 0; i < 2100; ++i) file += "d/";
  file += "f.txt";
  ASSERT_GT(file.size(), 4096u);
  ASSERT_TRUE(piece(file, "a", true).ok());
  ASSERT_TRUE(piece(file, "b", false).ok());
  auto again = piece(file, "c", true);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "File exists (os error 17)");
}

TEST_F(ExportPieces, FolderLevelThatIsNotAPlainFolder) {
  struct Case {
    const char* what;
    void (*make)(const std::string& level, const std::string& outside);
    std::string message;
  };
  // Each case puts something else where the folder level "a" should be. If a file or folder is
  // found there, directly or through a link, the export's own message appears. A dangling link
  // looks like a missing level until creating it fails on the link's name, and a loop fails
  // already at the lookup.
  const Case cases[] = {
      {"a file", [](const std::string& level, const std::string&) { write_file(level, "x"); },
       "Путь к файлу пересекает ссылку или другой файл"},
      {"a link to a folder",
       [](const std::string& level, const std::string& out) {
         ASSERT_EQ(symlink(out.c_str(), level.c_str()), 0);
       },
       "Путь к файлу пересекает ссылку или другой файл"},
      {"a link to a file",
       [](const std::string& level, const std::string& out) {
         write_file(out + "/file", "keep");
         ASSERT_EQ(symlink((out + "/file").c_str(), level.c_str()), 0);
       },
       "Путь к файлу пересекает ссылку или другой файл"},
      {"a link whose target is missing",
       [](const std::string& level, const std::string& out) {
         ASSERT_EQ(symlink((out + "/gone").c_str(), level.c_str()), 0);
       },
       "File exists (os error 17)"},
      // A loop of links is no "nothing there" to create a folder in.
      {"a link to itself",
       [](const std::string& level, const std::string&) {
         ASSERT_EQ(symlink(level.c_str(), level.c_str()), 0);
       },
       "Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& c : cases) {
    const std::string level = staging + "/a";
    c.make(level, outside);
    // Levels are handled before the file, so both kinds of piece get the same error. "File exists"
    // for a later piece shows that it, too, tries to create a missing level.
    for (bool first : {true, false}) {
      auto r = piece("a/b.txt", "data", first);
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error(), c.message) << c.what;
    }
    // A deeper level behind the same entry is refused the same way.
    auto deeper = piece("a/b/c.txt", "data", true);
    ASSERT_FALSE(deeper.ok()) << c.what;
    EXPECT_EQ(deeper.error(), c.message) << c.what;
    auto outside_now = tree(outside);
    EXPECT_TRUE(outside_now.empty() || outside_now == std::vector<std::string>{"file"}) << c.what;
    // Only one case creates this file; value_or lets the others pass, while a changed content
    // still fails.
    EXPECT_EQ(read_file(outside + "/file").value_or("keep"), "keep");
    // unlink removes a link itself and not its target, which frees the name for the next case.
    unlink(level.c_str());
    unlink((outside + "/file").c_str());
  }
}

TEST_F(ExportPieces, SecondFirstPieceFailsAndKeepsTheContent) {
  ASSERT_TRUE(piece("a.txt", "first", true).ok());
  auto second = piece("a.txt", "second", true);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "File exists (os error 17)");
  EXPECT_EQ(read_file(staging + "/a.txt"), "first");

  // A link in the file's place is not followed either.
  write_file(outside + "/target", "keep");
  ASSERT_EQ(symlink((outside + "/target").c_str(), (staging + "/link.txt").c_str()), 0);
  // Creating a file through a dangling link would make the target appear in outside unless the
  // open insists on a new name.
  ASSERT_EQ(symlink((outside + "/new").c_str(), (staging + "/dangling.txt").c_str()), 0);
  for (const auto& name : {"link.txt", "dangling.txt"}) {
    auto r = piece(name, "x", true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "File exists (os error 17)");
  }
  EXPECT_EQ(read_file(outside + "/target"), "keep");
  EXPECT_FALSE(exists_no_follow(outside + "/new"));
}

TEST_F(ExportPieces, LaterPieceNeedsTheSameFile) {
  auto missing = piece("never.txt", "x", false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(exists_no_follow(staging + "/never.txt"));

  ASSERT_TRUE(piece("a.txt", "1", true).ok());
  ASSERT_EQ(unlink((staging + "/a.txt").c_str()), 0);
  ASSERT_EQ(mkdir((staging + "/a.txt").c_str(), 0755), 0);
  auto folder = piece("a.txt", "2", false);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Файл результата изменился во время сохранения");

  write_file(outside + "/target", "keep");
  // An existing file, a missing one and a folder behind the link all have to give the same
  // message; the missing target must not pass for a file that is simply not there.
  for (const auto& target : {outside + "/target", outside + "/missing", outside}) {
    ASSERT_TRUE(piece("b.txt", "1", true).ok());
    ASSERT_EQ(unlink((staging + "/b.txt").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), (staging + "/b.txt").c_str()), 0);
    auto link = piece("b.txt", "2", false);
    ASSERT_FALSE(link.ok()) << target;
    EXPECT_EQ(link.error(), "Файл результата изменился во время сохранения") << target;
    ASSERT_EQ(unlink((staging + "/b.txt").c_str()), 0);
  }
  EXPECT_EQ(read_file(outside + "/target"), "keep");
  EXPECT_EQ(tree(outside), std::vector<std::string>{"target"});
}

TEST_F(ExportPieces, PipeInTheFilesPlaceDoesNotHang) {
  // Opening a pipe for writing waits until somebody reads from it. A non-blocking open fails at
  // once with error 6 instead, and that is the text expected below.
  ASSERT_EQ(mkfifo((staging + "/pipe").c_str(), 0644), 0);
  auto r = piece("pipe", "x", false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such device or address (os error 6)");
}

TEST_F(ExportPieces, MissingStagingFolderGivesTheSystemText) {
  ASSERT_EQ(rmdir(staging.c_str()), 0);
  // Only levels inside the staging folder may be created; the staging folder itself has to exist.
  auto r = piece("a/b.txt", "x", true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(exists_no_follow(staging));
}

// Another program keeps swapping an entry on the piece's path with a link to a place outside
// the staging folder while pieces are written. Pieces may fail, but no byte may land outside.
TEST_F(ExportPieces, RacingLinksNeverLeadOutside) {
  write_file(outside + "/f0", "keep");
  write_file(outside + "/target", "keep");
  ASSERT_EQ(mkdir((staging + "/a").c_str(), 0755), 0);
  // The same name as in outside, so a piece for a/f0 that followed the swapped link would append
  // to the file that must keep its content.
  write_file(staging + "/a/f0", "");
  ASSERT_EQ(symlink(outside.c_str(), (staging + "/a-link").c_str()), 0);
  write_file(staging + "/leaf.txt", "");
  ASSERT_EQ(symlink((outside + "/target").c_str(), (staging + "/leaf-link").c_str()), 0);

  std::atomic<bool> stop{false};
  // RENAME_EXCHANGE swaps both names in one step, so the writer meets either the real entry or the
  // link and no gap between them.
  auto swapper = [&](std::string one, std::string two) {
    while (!stop.load()) renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, two.c_str(), RENAME_EXCHANGE);
  };
  std::thread folder_swapper(swapper, staging + "/a", staging + "/a-link");
  std::thread leaf_swapper(swapper, staging + "/leaf.txt", staging + "/leaf-link");

  const std::string files[] = {"a/f0", "a/new.txt", "a/b/c.txt", "leaf.txt"};
  // i % 4 picks the file and i / 4 counts rounds of four. Every third round sends first pieces: i
  // = 0 to 3 do, 4 to 11 send later ones, and 12 to 15 are first again.
  for (int i = 0; i < 3000; ++i) {
    const std::string& file = files[i % 4];
    (void)piece(file, "0123456789", (i / 4) % 3 == 0);
  }
  // The swappers loop until this is set, so joining them earlier would wait forever.
  stop = true;
  folder_swapper.join();
  leaf_swapper.join();

  EXPECT_EQ(tree(outside), (std::vector<std::string>{"f0", "target"}));
  EXPECT_EQ(read_file(outside + "/f0"), "keep");
  EXPECT_EQ(read_file(outside + "/target"), "keep");
}
