// Report export on Windows: the staging folder's pieces, commit and discard with junctions and
// symbolic links planted on the way, the names Windows reserves, names counted in UTF-16 units,
// and the commands on the desktop of the test's Wine prefix.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/exports.hpp"
#include "export/piece_path.hpp"
#include "export/report_export.hpp"
#include "export/result_dir.hpp"
#include "export/staging.hpp"
#include "export/write_piece.hpp"
#include "shell/platform/desktop_folder.hpp"
#include "windows_fixture.hpp"

using namespace quillmarch::export_;
using namespace windows_test;

namespace {

// Compared whole with the returned errors, so a change of wording in the export code has to be
// made here too.
constexpr const char* kCrossesLink = "Путь к файлу пересекает ссылку или другой файл";
constexpr const char* kFileChanged = "Файл результата изменился во время сохранения";
constexpr const char* kBadPath = "Недопустимый путь к файлу результата";

// Repeats whole UTF-8 strings, so n counts characters, not bytes or UTF-16 units: 255 of "漢" are
// 765 bytes and 255 units.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Pieces are written into root\stage, which write_piece reaches through the open folder `base` and
// the name "stage". The links planted by the tests lead to `outside`, whose content shows whether
// a write or a removal went through one.
class WindowsPieces : public TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    staging = root + "\\stage";
    ASSERT_TRUE(CreateDirectoryW(path_of(staging).c_str(), nullptr));
    auto opened = shell::open_folder(root);
    ASSERT_TRUE(opened.ok()) << opened.error();
    base = std::move(*opened);
    // The witness file: tests check afterwards that it still reads "keep" and that nothing has
    // appeared beside it.
    write_file(outside + "\\target", "keep");
  }
  // With `first` true the piece must create its file, with false it must append to one already
  // there.
  shell::Result<void> piece(const std::string& file, const std::string& content, bool first) {
    return write_piece(base, "stage", file, bytes_of(content), first);
  }

  std::string staging;
  shell::Folder base;
};

TEST_F(WindowsPieces, WritesCreatesAndAppendsAsOnLinux) {
  ASSERT_TRUE(piece("report.html", "<h1>", true).ok());
  ASSERT_TRUE(piece("report.html", "Итоги</h1>", false).ok());
  ASSERT_TRUE(piece("img/a/one.png", "1", true).ok());
  ASSERT_TRUE(piece("img/a/one.png", "+", false).ok());
  EXPECT_EQ(read_file(staging + "\\report.html"), "<h1>Итоги</h1>");
  EXPECT_EQ(read_file(staging + "\\img\\a\\one.png"), "1+");
  // A first piece does not truncate an existing file, and a later piece does not create a missing
  // one. Both errors carry the Linux wording and numbers on Windows too.
  auto again = piece("report.html", "x", true);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "File exists (os error 17)");
  auto never = piece("never.txt", "x", false);
  ASSERT_FALSE(never.ok());
  EXPECT_EQ(never.error(), "No such file or directory (os error 2)");
}

// The skip returns from the test body, so whatever stands after the macro does not run on a system
// without reparse points. It expands to two statements and therefore needs a block of its own, not
// the place of a lone statement after an if.
#define FOR_EACH_PLANTABLE_KIND(kind)                      \
  if (plantable_kinds().empty()) {                         \
    GTEST_SKIP() << "this system makes no reparse points"; \
  }                                                        \
  for (LinkKind kind : plantable_kinds())

TEST_F(WindowsPieces, AFolderLevelThatIsAReparsePointIsNeverPassed) {
  FOR_EACH_PLANTABLE_KIND(kind) {
    struct Case {
      const char* what;
      std::string target;
      bool folder;
      std::string message;
    };
    // A dangling link still occupies the name "a", so that case ends in "File exists", for an
    // appended piece as well as for a first one.
    const Case cases[] = {
        {"to a folder", outside, true, kCrossesLink},
        {"to a file", outside + "\\target", false, kCrossesLink},
        {"to nothing", outside + "\\gone", true, "File exists (os error 17)"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name_of(kind)) + " " + c.what);
      const std::string level = staging + "\\a";
      if (!plant(kind, c.target, level, c.folder)) continue;  // a junction leads to folders only
      for (bool first : {true, false}) {
        auto r = piece("a/b.txt", "data", first);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
      }
      // Here the link is not the folder that holds the file but one level above it, with "b" still
      // to be made: the refusal has to come at the link, or "b" would appear in the folder
      // outside.
      auto deeper = piece("a/b/c.txt", "data", true);
      ASSERT_FALSE(deeper.ok());
      EXPECT_EQ(deeper.error(), c.message);
      EXPECT_EQ(tree(outside), std::vector<std::string>{"target"});
      EXPECT_EQ(read_file(outside + "\\target"), "keep");
      // Frees the name "a" for the next case, which plants its own link there.
      unplant(level);
    }
  }
}

TEST_F(WindowsPieces, AFileThatIsAReparsePointIsNeitherCreatedNorAppended) {
  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    // Holds just the links that could be made, since a kind may not support each sort of target.
    // The checks below then run on what exists.
    std::vector<std::string> names;
    if (plant(kind, outside + "\\target", staging + "\\link.txt", false))
      names.push_back("link.txt");
    if (plant(kind, outside + "\\new", staging + "\\dangling.txt", false))
      names.push_back("dangling.txt");
    if (plant(kind, outside, staging + "\\folder.txt", true)) names.push_back("folder.txt");
    for (const auto& name : names) {
      auto created = piece(name, "x", true);
      ASSERT_FALSE(created.ok()) << name;
      // The same entry gives two different errors: a first piece finds the name taken, while an
      // appended piece finds something other than the file it expects to continue.
      EXPECT_EQ(created.error(), "File exists (os error 17)") << name;
      auto appended = piece(name, "x", false);
      ASSERT_FALSE(appended.ok()) << name;
      EXPECT_EQ(appended.error(), kFileChanged) << name;
      unplant(staging + "\\" + name);
    }
    EXPECT_EQ(read_file(outside + "\\target"), "keep");
    // A create that followed dangling.txt would leave "new" in this listing.
    EXPECT_EQ(tree(outside), std::vector<std::string>{"target"});
  }
}

TEST_F(WindowsPieces, ReservedNamesNeverReachTheFileSystem) {
  // Each level of the path is judged, not just the last: "aux/a.txt" and "dir./a.txt" fail for
  // their folder, "img/PRN" for its file.
  const std::string refused[] = {"CON",
                                 "nul.txt",
                                 "img/PRN",
                                 "aux/a.txt",
                                 "COM1.log",
                                 "lpt9",
                                 "a.",
                                 "a ",
                                 "dir./a.txt",
                                 "COM\u00B9",
                                 "conout$",
                                 "a?b",
                                 "a*b",
                                 "a<b>",
                                 "a|b",
                                 "a\"b",
                                 "a\x01"
                                 "b"};
  for (const auto& file : refused) {
    auto valid = validate_piece_path(file);
    ASSERT_FALSE(valid.ok()) << file;
    EXPECT_EQ(valid.error(), kBadPath) << file;
  }
  // Near misses that must stay allowed. Dots are refused at the end of a name, so "a..b/..c"
  // passes although both levels contain two in a row.
  for (const auto& file : {"console.txt", "nul_.txt", "COM10", ".hidden", "a..b/..c"})
    EXPECT_TRUE(validate_piece_path(file).ok()) << file;
  EXPECT_EQ(tree(staging), std::vector<std::string>{});
}

TEST_F(WindowsPieces, NamesCountUtf16Units) {
  // The limit is 255 units for one name. An emoji takes two, so 128 of them make 256 and are
  // refused, although they are far fewer than 255 characters. The last name is too long as a
  // folder level, with a short file below it.
  for (const auto& name :
       {repeat("漢", 256), repeat("😀", 128), repeat("😀", 255), repeat("漢", 256) + "/x.txt"}) {
    auto r = piece(name, "x", true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.system_error(), ENAMETOOLONG);
  }
  EXPECT_EQ(tree(staging), std::vector<std::string>{});
  // Wine cuts or refuses a name beyond 255 UTF-8 bytes: only Windows keeps these whole.
  if (under_wine()) GTEST_SKIP() << "names of 255 UTF-16 units: Windows only";
  ASSERT_TRUE(piece(repeat("漢", 255), "cjk", true).ok());
  // 127 emoji are 254 units, the longest run of them that fits into 255.
  auto astral = piece(repeat("😀", 127) + "/x", "astral", true);
  ASSERT_TRUE(astral.ok()) << astral.error();
  EXPECT_EQ(read_file(staging + "\\" + repeat("漢", 255)), "cjk");
  // The long file, the long folder and the "x" inside that folder.
  EXPECT_EQ(tree(staging).size(), 3u);
}

TEST_F(WindowsPieces, CommitNeverReplaces) {
  // Something to recognise in the result: the refused commits below must leave the staging folder
  // whole, because the commit at the end moves this same piece into place.
  ASSERT_TRUE(piece("img/one.png", "1", true).ok());
  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    const std::string result = root + "\\result";
    for (bool dangling : {false, true}) {
      // Planting may fail for some pairs of kind and target, and then there is nothing at the name
      // to test against.
      if (!plant(kind, dangling ? outside + "\\gone" : outside, result, true)) continue;
      auto r = commit_staging(base, "stage", "result");
      ASSERT_FALSE(r.ok());
      // Following the link finds nothing at a dangling one: the rename itself refuses then.
      EXPECT_EQ(r.error(),
                dangling ? "File exists (os error 17)" : "Место для результата уже занято");
      unplant(result);
    }
  }
  ASSERT_TRUE(commit_staging(base, "stage", "result").ok());
  EXPECT_EQ(read_file(root + "\\result\\img\\one.png"), "1");
}

TEST_F(WindowsPieces, DiscardRemovesReparsePointsAsEntries) {
  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    ASSERT_TRUE(piece("img/one.png", "1", true).ok());
    // One link sits a level down in img and the other directly in the staging folder, so both the
    // descent and the top level have to remove a link without entering it.
    ASSERT_TRUE(plant(kind, outside, staging + "\\img\\to-outside", true));
    // The result is not asserted, because a junction cannot lead to a file. The discard is then
    // tested with the folder link alone.
    plant(kind, outside + "\\target", staging + "\\to-file", false);
    ASSERT_TRUE(discard_staging(base, "stage").ok());
    EXPECT_FALSE(exists_no_follow(staging));
    EXPECT_EQ(tree(outside), std::vector<std::string>{"target"});
    EXPECT_EQ(read_file(outside + "\\target"), "keep");
    // The discard took the staging folder away, and the next kind needs it again for its pieces.
    ASSERT_TRUE(CreateDirectoryW(path_of(staging).c_str(), nullptr));
  }
}

TEST(WindowsNaming, ReservedTitlesGetAnUnderscoreAndNamesCountUnits) {
  const std::string id = "0123456789ab";
  struct Case {
    std::string title;
    std::string name;
  };
  // The underscore goes right behind the device name, before a space or the first dot: "con .x"
  // becomes "con_ .x" and "COM1.a.b" becomes "COM1_.a.b".
  const Case cases[] = {
      {"NUL.txt", "NUL_.txt — " + id},
      {"con .x", "con_ .x — " + id},
      {"CON", "CON — " + id},  // the number after it keeps it an ordinary name
      {"COM1.a.b", "COM1_.a.b — " + id},
      {"console.txt", "console.txt — " + id},
  };
  for (const auto& c : cases) EXPECT_EQ(result_folder_name(c.title, id), c.name) << c.title;
  // 80 characters of a title stay whole: 80 astral letters are 160 units.
  const std::string id48(48, 'a');
  // 160 units of title, 3 of separator and 48 of id make 211, still within the 255 units of a
  // name. A title cut at 80 units would lose half of its letters here.
  EXPECT_EQ(result_folder_name(repeat("𠀀", 80), id48), repeat("𠀀", 80) + " — " + id48);
  EXPECT_EQ(result_folder_name(repeat("漢", 80), id48), repeat("漢", 80) + " — " + id48);
}

// The commands on the desktop folder of the Wine prefix (never on a real user's desktop).
class WineDesktop : public TempFolders {
 protected:
  // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
  // possibly before `base` has been set.
  void SetUp() override {
    if (!under_wine()) GTEST_SKIP() << "works on the desktop: only under Wine";
    TempFolders::SetUp();
    auto desktop = shell::desktop_folder();
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    base = *desktop + "\\Quillmarch Studio";
    ASSERT_FALSE(exists_no_follow(base)) << "left by an earlier run: " << base;
  }
  void TearDown() override {
    // An empty `base` means that SetUp stopped early, and there is no folder to remove.
    // TempFolders::TearDown is called even then, so it has to cope with its SetUp not having run.
    if (!base.empty()) {
      std::error_code ec;
      // A link left at this name is removed as an entry, so its target keeps its content.
      if (is_reparse_point(base)) RemoveDirectoryW(path_of(base).c_str());
      else fs::remove_all(path_of(base), ec);
    }
    TempFolders::TearDown();
  }
  std::string base;
};

TEST_F(WineDesktop, ExportsAReportAndCountsTheClockIn100Nanoseconds) {
  // Begin, write and finish have to share one Exports and one id: `pending` keeps the staging name
  // under that id in between.
  Exports exports;
  const std::string id = "0123456789ab";
  auto begun = begin_report_export(exports, id, "Отчёт NUL.txt");
  ASSERT_TRUE(begun.ok()) << begun.error();
  EXPECT_TRUE(*begun);
  const std::string staging_name = exports.pending.at(id).staging_name;
  // The staging name ends in a clock count after its last dash. A clock that moves in steps of 100
  // nanoseconds leaves the last two digits at 00.
  const std::string count = staging_name.substr(staging_name.rfind('-') + 1);
  EXPECT_TRUE(count.ends_with("00")) << staging_name;
  ASSERT_TRUE(write_report_piece(exports, id, "a/b.txt", bytes_of("x"), true).ok());
  ASSERT_TRUE(finish_report_export(exports, id, false).ok());
  EXPECT_EQ(read_file(base + "\\Отчёт NUL.txt — " + id + "\\a\\b.txt"), "x");
  // The finished folder is already there for this id and title, so begin succeeds with false
  // instead of starting a second export.
  auto again = begin_report_export(exports, id, "Отчёт NUL.txt");
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);

  const std::string reserved = "fedcba987654";
  // No piece is written here: finishing still leaves a folder, and its name shows the underscore
  // added to the reserved title.
  ASSERT_TRUE(begin_report_export(exports, reserved, "NUL.txt").value());
  ASSERT_TRUE(finish_report_export(exports, reserved, false).ok());
  EXPECT_TRUE(exists_no_follow(base + "\\NUL_.txt — " + reserved));
}

// Both ways in are checked, beginning an export and opening a finished one. The empty listing of
// `outside` shows that no staging folder was made through the link.
TEST_F(WineDesktop, ABaseFolderThatIsAReparsePointIsRefused) {
  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    ASSERT_TRUE(plant(kind, outside, base, true));
    Exports exports;
    auto begun = begin_report_export(exports, "0123456789ab", "t");
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error(), "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой");
    auto opened = open_report_export("0123456789ab", "t");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(),
              "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой");
    EXPECT_EQ(tree(outside), std::vector<std::string>{});
    unplant(base);
  }
}

}  // namespace
