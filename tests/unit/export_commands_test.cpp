// The four report export commands working on the registry: answers, messages and the life of
// one export, on a real desktop folder in a temporary home.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <thread>

#include "export/export_commands.hpp"
#include "export/report_export.hpp"
#include "export/write_piece.hpp"
#include "export_fixture.hpp"

using namespace quillmarch::export_;
using namespace export_test;

namespace {

// Twelve characters long; the offset 13 used on staging names below counts on that length plus a
// dash.
constexpr const char* kId = "0123456789ab";
constexpr const char* kTitle = "Квартальный отчёт";
constexpr const char* kNotStarted = "Сохранение результата ещё не началось";
constexpr const char* kTaken = "Место для результата уже занято";

// Common ground of the command tests. Every test gets a fresh fixture object from GoogleTest and
// with it an empty registry, so no export is pending when a test starts.
class ExportCommands : public ExportFolders {
 protected:
  // The base class goes first because the result path is built from its base folder. A result
  // folder is named by the title, a dash between spaces and the report number.
  void SetUp() override {
    ExportFolders::SetUp();
    result = base + "/Квартальный отчёт — 0123456789ab";
  }

  // Sends text as one piece. With first set the file is created, and without it the piece is
  // appended to a file that must already exist.
  shell::Result<void> write(const std::string& file, const std::string& content, bool first,
                            const std::string& id = kId) {
    return write_report_piece(exports, id, file, bytes_of(content), first);
  }

  // Entries of the base folder whose names start like a staging folder of `id`.
  std::vector<std::string> staging_folders(const std::string& id = kId) {
    // tree() lists nested paths too, so names with a slash are dropped to count the folders and
    // not their contents. The dash after the number keeps a longer number that starts with the
    // same characters from matching.
    std::vector<std::string> found;
    for (const auto& name : tree(base))
      if (name.rfind(".quillmarch-" + id + "-", 0) == 0 && name.find('/') == std::string::npos)
        found.push_back(name);
    return found;
  }

  Exports exports;
  std::string result;
};

// A template because the commands return results of different types. A failed ASSERT leaves this
// helper only, not the calling test; it keeps error() from being asked of a result that succeeded.
template <class R>
void expect_error(const R& r, const std::string& message) {
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), message);
}

}  // namespace

TEST_F(ExportCommands, AReportTravelsFromBeginToTheResultFolder) {
  // Two answers are involved: ok() says that the call worked, and the value says whether an export
  // was opened. False, as seen at the end of this test, means that the report is already saved.
  auto opened = begin_report_export(exports, kId, kTitle);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_TRUE(*opened);

  // The staging folder sits beside the future result folder and is named after the number and
  // the clock; the result folder does not exist yet.
  auto staged = staging_folders();
  ASSERT_EQ(staged.size(), 1u);
  // Skips the 12 characters of ".quillmarch-", the 12 of the number and a dash; what remains must
  // be a decimal number without a leading zero.
  const std::string suffix = staged[0].substr(std::string(".quillmarch-").size() + 13);
  EXPECT_FALSE(suffix.empty());
  EXPECT_EQ(suffix.find_first_not_of("0123456789"), std::string::npos) << suffix;
  EXPECT_NE(suffix[0], '0');
  EXPECT_FALSE(exists_no_follow(result));

  ASSERT_TRUE(write("index.html", "<h1>", true).ok());
  ASSERT_TRUE(write("index.html", "</h1>", false).ok());
  ASSERT_TRUE(write("img/one.png", "png", true).ok());
  // An empty first piece still creates its file. The img folder exists by now, made for the piece
  // before.
  ASSERT_TRUE(write("img/two.png", "", true).ok());
  EXPECT_FALSE(exists_no_follow(result));

  // Finishing without cancel moves the staged files to the result path as a whole; the two checks
  // around it show no result folder before and no staging folder after.
  ASSERT_TRUE(finish_report_export(exports, kId, false).ok());
  EXPECT_TRUE(staging_folders().empty());
  EXPECT_EQ(tree(result),
            (std::vector<std::string>{"img", "img/one.png", "img/two.png", "index.html"}));
  EXPECT_EQ(read_file(result + "/index.html"), "<h1></h1>");

  // Saved: begin answers false and records nothing.
  auto again = begin_report_export(exports, kId, kTitle);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
  EXPECT_TRUE(staging_folders().empty());
  // Finish has taken the report out of the registry, and the begin that answered false has not put
  // it back, so even a cancel is refused and the four saved entries stay untouched.
  expect_error(write("more.txt", "x", true), kNotStarted);
  expect_error(finish_report_export(exports, kId, true), kNotStarted);
  EXPECT_EQ(tree(result).size(), 4u);
}

// A second begin is refused while the first is pending, and the refusal creates no second staging
// folder.
TEST_F(ExportCommands, OneExportPerReportNumber) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  expect_error(begin_report_export(exports, kId, kTitle), "Сохранение результата уже идёт");
  // The registry keys on the number alone, whatever the title.
  expect_error(begin_report_export(exports, kId, "Другой отчёт"), "Сохранение результата уже идёт");
  EXPECT_EQ(staging_folders().size(), 1u);
  EXPECT_FALSE(exists_no_follow(base + "/Другой отчёт — 0123456789ab"));

  // Letter case matters: another number, another export and another folder.
  auto upper = begin_report_export(exports, "0123456789AB", kTitle);
  ASSERT_TRUE(upper.ok());
  EXPECT_TRUE(*upper);
  // A third spelling of the same letters finds neither of the two pending exports, so lookup
  // compares the number exactly.
  expect_error(write("a.txt", "x", true, "0123456789Ab"), kNotStarted);
  ASSERT_TRUE(write("a.txt", "lower", true).ok());
  ASSERT_TRUE(write("a.txt", "upper", true, "0123456789AB").ok());
  ASSERT_TRUE(finish_report_export(exports, kId, false).ok());
  ASSERT_TRUE(finish_report_export(exports, "0123456789AB", false).ok());
  EXPECT_EQ(read_file(result + "/a.txt"), "lower");
  EXPECT_EQ(read_file(base + "/Квартальный отчёт — 0123456789AB/a.txt"), "upper");
}

// The pending export of one number does not serve another: the last two calls differ from the open
// one in the final character alone.
TEST_F(ExportCommands, NothingPendingRefusesPiecesAndFinishes) {
  expect_error(write("a.txt", "x", true), kNotStarted);
  expect_error(finish_report_export(exports, kId, false), kNotStarted);
  expect_error(finish_report_export(exports, kId, true), kNotStarted);
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  expect_error(write("a.txt", "x", true, "0123456789ac"), kNotStarted);
  expect_error(finish_report_export(exports, "0123456789ac", true), kNotStarted);
}

// A cancel removes the staged files along with their folder and ends the export, so repeating it,
// or sending another piece, finds nothing.
TEST_F(ExportCommands, CancelRemovesTheStagingFolderOnce) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(write("img/one.png", "png", true).ok());
  ASSERT_TRUE(finish_report_export(exports, kId, true).ok());
  EXPECT_TRUE(staging_folders().empty());
  EXPECT_FALSE(exists_no_follow(result));
  expect_error(finish_report_export(exports, kId, true), kNotStarted);
  expect_error(write("img/one.png", "png", false), kNotStarted);

  // Free again: a new export begins.
  auto reopened = begin_report_export(exports, kId, kTitle);
  ASSERT_TRUE(reopened.ok());
  EXPECT_TRUE(*reopened);
}

// A refused commit must cost the user nothing: the staging folder and the registry entry both
// stay, so the caller can still go on or cancel.
TEST_F(ExportCommands, CommitOntoAnOccupiedResultPathKeepsTheExport) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(write("a.txt", "x", true).ok());
  // The folder is empty on purpose. A plain rename() of a folder onto an empty one succeeds and
  // replaces it, so the commit has to refuse this by other means.
  ASSERT_EQ(mkdir(result.c_str(), 0755), 0);  // made by hand meanwhile

  expect_error(finish_report_export(exports, kId, false), kTaken);
  EXPECT_EQ(staging_folders().size(), 1u);
  EXPECT_TRUE(tree(result).empty());
  // Still pending: pieces go on, and a cancel works.
  ASSERT_TRUE(write("a.txt", "y", false).ok());
  ASSERT_TRUE(finish_report_export(exports, kId, true).ok());
  EXPECT_TRUE(staging_folders().empty());
  EXPECT_TRUE(tree(result).empty());
}

// A real folder at the result path means that the report is saved; anything else there is an
// obstacle. Begin reports it before it creates a staging folder or a registry entry, and open
// refuses with a text of its own.
TEST_F(ExportCommands, BeginWithSomethingElseAtTheResultPath) {
  // The base folder is made by hand because the obstacle must be in place before the first begin,
  // which would otherwise create it.
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((outside + "/folder").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::string link_target;  // empty: a plain file
  };
  // A link whose target is missing takes the place too: a commit could never rename onto it.
  const Case cases[] = {{"a file", ""},
                        {"a link to a folder", outside + "/folder"},
                        {"a link whose target is missing", outside + "/gone"}};
  for (const auto& c : cases) {
    if (c.link_target.empty()) write_file(result, "x");
    else ASSERT_EQ(symlink(c.link_target.c_str(), result.c_str()), 0);
    expect_error(begin_report_export(exports, kId, kTitle), kTaken);
    EXPECT_TRUE(staging_folders().empty()) << c.what;
    expect_error(write("a.txt", "x", true), kNotStarted);
    expect_error(open_report_export(kId, kTitle), "Папка результата ещё не сохранена");
    // unlink removes the link itself and not its target, which clears the path for the next case.
    ASSERT_EQ(unlink(result.c_str()), 0);
  }
  // Neither link was followed: the target folder is still there and empty, and the missing target
  // was not created.
  EXPECT_EQ(tree(outside), std::vector<std::string>{"folder"});
}

// The export works from the base folder it opened: a base folder moved away meanwhile takes the
// report along, and a link put in its place leads nowhere.
TEST_F(ExportCommands, TheExportStaysWithItsBaseFolder) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(write("img/one.png", "png", true).ok());
  const std::string moved = desktop + "/moved";
  ASSERT_EQ(rename(base.c_str(), moved.c_str()), 0);
  // The old path now leads to the outside folder, so any step that looked up the base folder by
  // path again would put files there.
  ASSERT_EQ(symlink(outside.c_str(), base.c_str()), 0);

  // Appending works only if the piece reaches the file staged before the move. The final "png+"
  // and the empty outside folder show that both pieces and the commit followed the moved folder.
  ASSERT_TRUE(write("img/one.png", "+", false).ok());
  ASSERT_TRUE(finish_report_export(exports, kId, false).ok());
  EXPECT_EQ(read_file(moved + "/Квартальный отчёт — 0123456789ab/img/one.png"), "png+");
  EXPECT_TRUE(tree(outside).empty());
}

// Checks run in a fixed order: size, then path, then registry. A call with several faults is
// answered with the text of the first one, so changing the order changes messages.
TEST_F(ExportCommands, PieceSizeIsCheckedBeforePathAndRegistry) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(write_report_piece(exports, kId, "full.bin", pattern(kMaxPieceBytes), true).ok());
  // The limit applies to one piece, not to the file: two pieces of the largest size are accepted
  // and add up to twice the limit.
  ASSERT_TRUE(write_report_piece(exports, kId, "full.bin", pattern(kMaxPieceBytes), false).ok());
  auto staged = base + "/" + staging_folders()[0];
  struct stat st;
  ASSERT_EQ(stat((staged + "/full.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2 * static_cast<off_t>(kMaxPieceBytes));

  // One byte over the limit. The three calls below add a bad path and then an unknown number, and
  // the size message still comes first.
  const auto oversized = pattern(kMaxPieceBytes + 1);
  expect_error(write_report_piece(exports, kId, "over.bin", oversized, true),
               "Слишком большой фрагмент файла");
  expect_error(write_report_piece(exports, kId, "../bad", oversized, true),
               "Слишком большой фрагмент файла");
  expect_error(write_report_piece(exports, "ffffffffffff", "../bad", oversized, true),
               "Слишком большой фрагмент файла");
  EXPECT_FALSE(exists_no_follow(staged + "/over.bin"));

  // The path rules come before the registry.
  expect_error(write_report_piece(exports, "ffffffffffff", "a//b", bytes_of("x"), true),
               "Недопустимый путь к файлу результата");
  expect_error(write_report_piece(exports, kId, "C:a.txt", bytes_of("x"), true),
               "Недопустимый путь к файлу результата");
}

// A failed piece neither ends the export nor damages what is already staged.
TEST_F(ExportCommands, FailedPiecesKeepTheExport) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(write("a", "file", true).ok());
  // "a" is a file, so it can't serve as the folder of "a/b.txt".
  expect_error(write("a/b.txt", "x", true), "Путь к файлу пересекает ссылку или другой файл");
  // A first piece refuses an existing file instead of truncating it, and a later piece refuses a
  // missing one instead of creating it. That is why the file still reads "file+" at the end.
  expect_error(write("a", "again", true), "File exists (os error 17)");
  expect_error(write("never.txt", "x", false), "No such file or directory (os error 2)");
  ASSERT_TRUE(write("a", "+", false).ok());
  ASSERT_TRUE(finish_report_export(exports, kId, false).ok());
  EXPECT_EQ(read_file(result + "/a"), "file+");
}

// The link leads to a real folder, so following it would work; begin and open must refuse it all
// the same and leave the outside folder empty.
TEST_F(ExportCommands, BaseFolderLinkRefusesBeginAndOpen) {
  ASSERT_EQ(symlink(outside.c_str(), base.c_str()), 0);
  const std::string message = "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой";
  expect_error(begin_report_export(exports, kId, kTitle), message);
  expect_error(open_report_export(kId, kTitle), message);
  expect_error(write("a.txt", "x", true), kNotStarted);
  EXPECT_TRUE(tree(outside).empty());
}

// One number is a character short, the other contains dashes. The check comes before any folder is
// made, so the base folder does not exist afterwards.
TEST_F(ExportCommands, BadReportNumberRefusesBeginAndOpen) {
  for (const auto& id : {"0123456789a", "0123-4567-89ab"}) {
    expect_error(begin_report_export(exports, id, kTitle), "Неверный номер отчёта");
    expect_error(open_report_export(id, kTitle), "Неверный номер отчёта");
  }
  EXPECT_FALSE(exists_no_follow(base));
}

// The registry lives in memory only, so a second empty one stands for a new run of the program
// over the same folders.
TEST_F(ExportCommands, ARestartForgetsTheExportButKeepsItsStagingFolder) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(write("a.txt", "old", true).ok());
  const auto old_staging = staging_folders();

  Exports after_restart;
  expect_error(write_report_piece(after_restart, kId, "a.txt", bytes_of("x"), false), kNotStarted);
  // The new export gets a staging folder of its own. The old one is neither reused nor cleaned up,
  // and its file keeps its content.
  auto reopened = begin_report_export(after_restart, kId, kTitle);
  ASSERT_TRUE(reopened.ok());
  EXPECT_TRUE(*reopened);
  auto both = staging_folders();
  ASSERT_EQ(both.size(), 2u);
  for (const auto& name : old_staging)
    EXPECT_NE(std::find(both.begin(), both.end(), name), both.end());
  EXPECT_EQ(read_file(base + "/" + old_staging[0] + "/a.txt"), "old");
}

// Several files of one export are written at the same time. Within a thread the pieces go in
// order, so each file must equal its pieces joined in that order.
TEST_F(ExportCommands, PiecesFromSeveralThreadsStayWhole) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  constexpr int kThreads = 4, kPieces = 40;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([this, t] {
      const std::string file = "part" + std::to_string(t) + "/data.bin";
      for (int i = 0; i < kPieces; ++i)
        EXPECT_TRUE(
            write_report_piece(exports, kId, file, pattern(4096, t * 100 + i), i == 0).ok());
    });
  for (auto& w : writers) w.join();
  ASSERT_TRUE(finish_report_export(exports, kId, false).ok());
  for (int t = 0; t < kThreads; ++t) {
    std::string expected;
    for (int i = 0; i < kPieces; ++i) {
      auto piece = pattern(4096, t * 100 + i);
      expected.append(piece.begin(), piece.end());
    }
    EXPECT_EQ(read_file(result + "/part" + std::to_string(t) + "/data.bin"), expected);
  }
}

// Many pages' worth of calls at once: the registry lets exactly one begin of a report number
// through, and exports of other numbers run to their end beside it, whole.
TEST_F(ExportCommands, RegistryHoldsUnderCallsFromManyThreads) {
  constexpr int kRacers = 8, kOthers = 4, kRounds = 3;
  // Counts all 12 threads, so none makes its first call before the last one has started. This
  // gives the begins a real chance to overlap.
  std::latch start(kRacers + kOthers);
  std::atomic<int> opened = 0, refused = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kRacers; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Another title each: the result paths differ, the registry keys on the number alone.
      auto begun = begin_report_export(exports, kId, kTitle + std::to_string(t));
      // An answer of another kind, such as false or a different error, raises neither counter, and
      // the totals after the join would then fall short.
      if (begun.ok() && *begun) ++opened;
      else if (!begun.ok() && begun.error() == "Сохранение результата уже идёт") ++refused;
    });
  for (int t = 0; t < kOthers; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        // Thread 2 in round 1 gets "abcdef0000021". The thread and the round make each number
        // unique, so these exports meet in the registry but not on disk.
        const std::string id = "abcdef00000" + std::to_string(t) + std::to_string(round);
        ASSERT_TRUE(begin_report_export(exports, id, "Отчёт").ok());
        for (int i = 0; i < 5; ++i)
          ASSERT_TRUE(write_report_piece(exports, id, "data.bin", pattern(1000, i), i == 0).ok());
        // This number is the pending one with a character added. It must not match the racers'
        // export, and the failed lookup must not disturb it.
        expect_error(finish_report_export(exports, kId + std::string("0"), false), kNotStarted);
        ASSERT_TRUE(
            finish_report_export(exports, id, round == 1).ok());  // the middle round cancels
      }
    });
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(opened, 1);
  EXPECT_EQ(refused, kRacers - 1);
  // Only the racers' winner is left, since it is never finished here; the other 12 exports, saved
  // or cancelled, have left the registry.
  EXPECT_EQ(exports.pending.size(), 1u);
  std::string whole;
  // The temporary returned by pattern() lives to the end of this statement, so the pointer stays
  // valid while append copies from it.
  for (int i = 0; i < 5; ++i)
    whole.append(reinterpret_cast<const char*>(pattern(1000, i).data()), 1000);
  for (int t = 0; t < kOthers; ++t)
    for (int round = 0; round < kRounds; ++round) {
      const std::string id = "abcdef00000" + std::to_string(t) + std::to_string(round);
      EXPECT_TRUE(staging_folders(id).empty()) << id;
      const auto saved = read_file(base + "/Отчёт — " + id + "/data.bin");
      // The middle round was cancelled, so read_file finds no file and gives an empty optional;
      // the two other rounds must hold the five pieces whole.
      if (round == 1) EXPECT_FALSE(saved) << id;
      else EXPECT_EQ(saved, whole) << id;
    }
}

class ExportOpenCommand : public ExportCommands {
 protected:
  void SetUp() override {
    ExportCommands::SetUp();
    bin = root + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    record = root + "/opened";
    // The script writes the argument count and the first argument to a temporary name and then
    // renames it. A reader polling for the record therefore sees either no file or a complete one.
    write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record +
                                      ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    path_env_.emplace("PATH", bin + ":/usr/bin:/bin");
  }
  void TearDown() override {
    // Ends the changed PATH before the base class tears down the folders that it points into.
    path_env_.reset();
    ExportCommands::TearDown();
  }

  // The launched program runs as a process of its own and may still be working when the command
  // returns, hence the polling. After 30 seconds without a record the result is empty, which fails
  // the comparison instead of hanging the test.
  std::optional<std::string> wait_for_record() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto text = read_file(record)) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  std::string bin, record;

 private:
  // Optional because its value depends on the bin folder, which is known only in SetUp.
  std::optional<ScopedEnv> path_env_;
};

TEST_F(ExportOpenCommand, BeforeAnyExportGivesTheNotFoundText) {
  // Looking creates nothing: neither the base folder nor a missing desktop folder.
  expect_error(open_report_export(kId, kTitle), "No such file or directory (os error 2)");
  EXPECT_FALSE(exists_no_follow(base));
  // rmdir removes empty folders only, so its success also shows that the first lookup left nothing
  // on the desktop.
  ASSERT_EQ(rmdir(desktop.c_str()), 0);
  expect_error(open_report_export(kId, kTitle), "No such file or directory (os error 2)");
  EXPECT_FALSE(exists_no_follow(desktop));
  // Begin, unlike open, creates the missing desktop and base folders. The result is still not
  // found, because it appears at the result path only when the export finishes.
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  expect_error(open_report_export(kId, kTitle), "No such file or directory (os error 2)");
}

TEST_F(ExportOpenCommand, SavedFolderGoesToTheFileManagerAsOneArgument) {
  ASSERT_TRUE(begin_report_export(exports, kId, kTitle).ok());
  ASSERT_TRUE(finish_report_export(exports, kId, false).ok());
  ASSERT_TRUE(open_report_export(kId, kTitle).ok());
  // The result path contains spaces, so a count of 1 shows that it was passed whole and not split
  // by a shell.
  EXPECT_EQ(wait_for_record(), "1\n" + result + "\n");

  // Another title names another folder, which was never saved.
  expect_error(open_report_export(kId, "Другой"), "No such file or directory (os error 2)");
}

TEST_F(ExportOpenCommand, MissingFileManagerGivesTheSystemText) {
  // With the result folder in place the lookup succeeds, so the error below comes from starting
  // the program, although its text equals that of a missing folder.
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(result.c_str(), 0755), 0);  // saved in an earlier run
  ScopedEnv empty_path("PATH", root + "/nothing-here");
  expect_error(open_report_export(kId, kTitle), "No such file or directory (os error 2)");
}

// The commands as the shell's bridge sees them: declared arguments, decoded from the call's
// JSON text, answered as JSON.
class ExportCommandTable : public ExportCommands {
 protected:
  void SetUp() override {
    ExportCommands::SetUp();
    // The commands find their registry through this state, so the exports member inherited from
    // the base fixture plays no part in these tests.
    ASSERT_TRUE(state.manage(std::make_shared<Exports>()).ok());
    // The map copies the name into its key before the definition is moved from. A repeated name
    // would be dropped here and show up as a wrong count in the declaration test.
    for (auto& def : quillmarch::export_::commands()) defs.emplace(def.name, std::move(def));
  }

  // Follows the path of a real call: the JSON text is decoded by the declared arguments, and a
  // decoding error is returned before the handler runs. Without a registry of its own the call
  // uses the fixture's.
  shell::Result<nlohmann::json> call(const std::string& name, const std::string& json,
                                     const shell::StateRegistry* registry = nullptr) {
    const auto& def = defs.at(name);
    auto args = shell::decode_args(name, def.args, json);
    SHELL_RETURN_IF_FAILED(args);
    return def.handler(shell::CommandCall{*args, registry ? *registry : state, "main"});
  }

  shell::StateRegistry state;
  std::map<std::string, shell::CommandDef> defs;
};

TEST_F(ExportCommandTable, DeclaresTheFourCommandsWithTypedArguments) {
  using shell::ArgType;
  const std::map<std::string, std::vector<std::pair<std::string, ArgType>>> expected = {
      {"begin_report_export", {{"id", ArgType::String}, {"title", ArgType::String}}},
      {"write_report_piece",
       {{"id", ArgType::String},
        {"file", ArgType::String},
        {"bytes", ArgType::Bytes},
        {"first", ArgType::Boolean}}},
      {"finish_report_export", {{"id", ArgType::String}, {"cancel", ArgType::Boolean}}},
      {"open_report_export", {{"id", ArgType::String}, {"title", ArgType::String}}},
  };
  // Equal counts together with every expected name being present mean that no further command is
  // declared.
  ASSERT_EQ(defs.size(), expected.size());
  for (const auto& [name, args] : expected) {
    ASSERT_TRUE(defs.count(name)) << name;
    std::vector<std::pair<std::string, ArgType>> declared;
    for (const auto& decl : defs.at(name).args) declared.emplace_back(decl.key, decl.type);
    // The order of the arguments is compared too, not just their names and types.
    EXPECT_EQ(declared, args) << name;
    EXPECT_TRUE(defs.at(name).handler) << name;
  }
}

// Walks one export through the bridge. Begin answers true or false, while commands without a value
// answer null.
TEST_F(ExportCommandTable, AnswersAsJson) {
  auto begun = call("begin_report_export", R"({"id":"0123456789ab","title":"Квартальный отчёт"})");
  ASSERT_TRUE(begun.ok()) << begun.error();
  EXPECT_EQ(*begun, nlohmann::json(true));

  // The bytes 104 and 105 are "hi", which the saved file must contain. The empty piece that
  // follows is valid and adds nothing.
  auto written = call("write_report_piece",
                      R"({"id":"0123456789ab","file":"a/b.txt","bytes":[104,105],"first":true})");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, nlohmann::json(nullptr));
  written = call("write_report_piece",
                 R"({"id":"0123456789ab","file":"a/b.txt","bytes":[],"first":false})");
  ASSERT_TRUE(written.ok()) << written.error();

  auto refused =
      call("begin_report_export", R"({"id":"0123456789ab","title":"Квартальный отчёт"})");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Сохранение результата уже идёт");

  auto finished = call("finish_report_export", R"({"id":"0123456789ab","cancel":false})");
  ASSERT_TRUE(finished.ok()) << finished.error();
  EXPECT_EQ(*finished, nlohmann::json(nullptr));
  EXPECT_EQ(read_file(result + "/a/b.txt"), "hi");

  auto saved = call("begin_report_export", R"({"id":"0123456789ab","title":"Квартальный отчёт"})");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, nlohmann::json(false));

  auto not_started = call("finish_report_export", R"({"id":"0123456789ab","cancel":true})");
  ASSERT_FALSE(not_started.ok());
  EXPECT_EQ(not_started.error(), kNotStarted);

  // The number and the file name are unusable as well, so the answer shows that the size check
  // comes first through the bridge too.
  auto oversized = std::string(R"({"id":"x","file":"","first":true,"bytes":[)");
  // The loop runs up to and including the limit, which gives one byte more than is allowed.
  for (std::size_t i = 0; i <= kMaxPieceBytes; ++i) oversized += i ? ",0" : "0";
  auto too_large = call("write_report_piece", oversized + "]}");
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(), "Слишком большой фрагмент файла");
}

// A state without the registry must give a readable error, not a crash. open_report_export is left
// out because it works without a registry, and the arguments here decode properly, so the error
// can come only from the missing state.
TEST_F(ExportCommandTable, WithoutTheRegistryTheCommandsFailClearly) {
  shell::StateRegistry empty;
  for (const auto& [name, json] : std::map<std::string, std::string>{
           {"begin_report_export", R"({"id":"0123456789ab","title":"t"})"},
           {"write_report_piece", R"({"id":"0123456789ab","file":"a","bytes":[],"first":true})"},
           {"finish_report_export", R"({"id":"0123456789ab","cancel":true})"}}) {
    auto r = call(name, json, &empty);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error(), "report export state is not registered") << name;
  }
}
