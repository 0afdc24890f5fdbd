// The Win32 layer behind the face of the platform: UTF-16 at the edge, entries named below
// open handles that never pass a reparse point, the clock, and started programs.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cerrno>
#include <string>
#include <vector>

#include "shell/core/command_line.hpp"
#include "shell/platform/external_programs.hpp"
#include "shell/platform/file_names.hpp"
#include "shell/platform/folder.hpp"
#include "shell/platform/precise_clock.hpp"
#include "shell/platform/process.hpp"
#include "shell/platform/writable_file.hpp"
#include "shell/win32/utf16.hpp"
#include "windows_fixture.hpp"

using namespace windows_test;

namespace {

// Repeats whole UTF-8 strings, so n counts characters: 127 emoji are 508 bytes and 254 UTF-16
// units.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Utf16, ConvertsAndReplacesWhatIsIllFormed) {
  struct Case {
    const char* what;
    std::string utf8;
    std::wstring utf16;
  };
  // The number of replacement characters matters as well. E2 82 is a correct start of a longer
  // sequence and becomes one U+FFFD, while C0 AF and ED A0 80 can start nothing valid, so each of
  // their bytes gets its own. Literals are split where a following "b" would be taken into the hex
  // escape.
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "Quillmarch Studio", L"Quillmarch Studio"},
      {"Cyrillic and a dash", "Рабочий стол — 1",
       L"\u0420\u0430\u0431\u043E\u0447\u0438\u0439 "
       L"\u0441\u0442\u043E\u043B \u2014 1"},
      {"beyond the BMP: a surrogate pair", "😀", L"\xD83D\xDE00"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       L"a\xFFFD"
       L"b"},
      {"a cut sequence", "a\xE2\x82", L"a\xFFFD"},
      {"an overlong form", "\xC0\xAF", L"\xFFFD\xFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::win32::to_utf16(c.utf8), c.utf16) << c.what;
  EXPECT_EQ(shell::win32::to_utf8(L"\u0416 \xD83D\xDE00"), "Ж 😀");
  // A high surrogate with no low one after it has no UTF-8 form and becomes U+FFFD, and the "b"
  // behind it must survive.
  EXPECT_EQ(shell::win32::to_utf8(std::wstring(L"a\xD800"
                                               L"b")),
            "a\uFFFD"
            "b");
}

TEST(CommandLine, ReadsBackThroughCommandLineToArgvW) {
  // Chosen for the quoting rules. An empty argument vanishes unless quoted. "C:\A B\" needs quotes
  // for its space, and its last backslash must then be doubled, or it would escape the closing
  // quote. The last entry holds characters special to cmd, which CommandLineToArgvW passes through
  // as they are.
  const std::vector<std::string> argv = {"C:\\Windows\\system32\\rundll32.exe",
                                         "url.dll,FileProtocolHandler",
                                         "https://x.test/a?b=1&c=%20",
                                         "",
                                         "a b",
                                         "say \"hi\"",
                                         "a\\\"b",
                                         "C:\\A B\\",
                                         "C:\\dir\\",
                                         "Рабочий стол — 1",
                                         "a&b|c>d^e%PATH%"};
  const std::wstring line = shell::win32::to_utf16(shell::quote_command_line(argv));
  int count = 0;
  wchar_t** read = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(read, nullptr);
  std::vector<std::string> back;
  // Copied out before LocalFree, which releases the pointers and the strings together as one
  // block.
  for (int i = 0; i < count; ++i) back.push_back(shell::win32::to_utf8(read[i]));
  LocalFree(read);
  EXPECT_EQ(back, argv);
}

TEST(PreciseClock, CountsIn100NanosecondUnits) {
  // One reading of a finer clock could end in 00 by chance, twenty in a row hardly could. The
  // lower bound on the seconds rules out a clock that counts from system start instead of from
  // 1970.
  for (int i = 0; i < 20; ++i) {
    auto now = shell::precise_wall_clock();
    ASSERT_TRUE(now.ok()) << now.error();
    EXPECT_GT(now->tv_sec, 1'600'000'000);
    EXPECT_EQ(now->tv_nsec % 100, 0);
  }
}

TEST(SpawnDetached, StartsAProgramByItsPathAndReportsAMissingOne) {
  wchar_t system[MAX_PATH + 1];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
  const std::string cmd = shell::win32::to_utf8(system) + "\\cmd.exe";
  // Checks the start alone: the program is detached, so its exit code is not seen here.
  auto started = shell::spawn_detached({cmd, "/c", "exit", "0"});
  EXPECT_TRUE(started.ok()) << started.error();
  // The folders on the way are missing too, and the error is still the one for a missing file, in
  // the Linux wording.
  auto missing = shell::spawn_detached({"C:\\no\\such\\program.exe"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(OpenWithDefaultHandler, RefusesWhatIsNoAddress) {
  // A drive letter looks like a scheme of one letter, so "c:x" and the full path must be refused,
  // or a local program could be started as an address. ":x" has a colon but no scheme before it.
  for (const char* address :
       {"C:\\Windows\\system32\\calc.exe", "\\\\host\\share\\x.exe", "calc.exe", "", "c:x", ":x"}) {
    auto r = shell::open_with_default_handler(address);
    ASSERT_FALSE(r.ok()) << address;
    EXPECT_EQ(r.error(), "not an address with a scheme") << address;
  }
}

TEST(FileNames, CountUtf16UnitsAndKnowReservedNames) {
  // The length is in UTF-16 units, neither bytes nor characters: 255 of "漢" are 765 bytes but 255
  // units, and 255 emoji are 510 units.
  EXPECT_EQ(shell::file_name_length(repeat("漢", 255)), 255u);
  EXPECT_EQ(shell::file_name_length(repeat("😀", 255)), 510u);
  EXPECT_TRUE(shell::is_reserved_file_name("nul.txt"));
  EXPECT_FALSE(shell::is_reserved_file_name("null.txt"));
}

// `folder` is the open handle on root, below which the tests name their entries. "plain" and
// "plain.txt" are the ordinary entries for comparison, and outside\file.txt is the witness that
// must stay as it is whatever happens to the links.
class Folders : public TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    auto opened = shell::open_folder(root);
    ASSERT_TRUE(opened.ok()) << opened.error();
    folder = std::move(*opened);
    write_file(outside + "\\file.txt", "keep");
    ASSERT_TRUE(CreateDirectoryW(path_of(root + "\\plain").c_str(), nullptr));
    write_file(root + "\\plain.txt", "x");
  }

  // Reparse points of `kind` in the folder: to a folder, to a file, to nothing.
  void plant_links(LinkKind kind) {
    ASSERT_TRUE(plant(kind, outside, root + "\\dir-link", true));
    // A junction leads to folders only, so in its round dir-link is the sole link, and tests must
    // allow for the other two being absent.
    if (kind != LinkKind::Junction) {
      ASSERT_TRUE(plant(kind, outside + "\\file.txt", root + "\\file-link", false));
      ASSERT_TRUE(plant(kind, outside + "\\gone", root + "\\dangling", false));
    }
  }
  // Goes through all three names whatever the kind, and also after a test has removed one itself,
  // so unplant has to accept a name with nothing there.
  void unplant_links() {
    for (const char* name : {"dir-link", "file-link", "dangling"}) unplant(root + "\\" + name);
  }

  shell::Folder folder;
};

// With no kind to plant, the test ends here as skipped: checks placed before the loop still run on
// such a system, those after it do not.
#define FOR_EACH_PLANTABLE_KIND(kind)                      \
  if (plantable_kinds().empty()) {                         \
    GTEST_SKIP() << "this system makes no reparse points"; \
  }                                                        \
  for (LinkKind kind : plantable_kinds())

TEST_F(Folders, EveryReparsePointIsALinkAndIsNeverEntered) {
  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    plant_links(kind);
    struct Case {
      const char* name;
      shell::EntryKind itself;
      shell::EntryKind followed;
    };
    using K = shell::EntryKind;
    // `itself` is the answer for the entry, `followed` the one for what it leads to. They differ
    // for links alone: dangling is a Link when not followed and Missing when followed.
    const Case cases[] = {
        {"dir-link", K::Link, K::PlainDirectory}, {"file-link", K::Link, K::Other},
        {"dangling", K::Link, K::Missing},        {"plain", K::PlainDirectory, K::PlainDirectory},
        {"plain.txt", K::Other, K::Other},        {"none", K::Missing, K::Missing},
    };
    for (const auto& c : cases) {
      // These two links were not planted in a junction's round.
      if (kind == LinkKind::Junction && c.itself == K::Link && std::string(c.name) != "dir-link")
        continue;
      auto itself = shell::examine(folder, c.name, shell::Follow::No);
      ASSERT_TRUE(itself.ok()) << c.name << ": " << itself.error();
      EXPECT_EQ(*itself, c.itself) << c.name;
      auto followed = shell::examine(folder, c.name, shell::Follow::Yes);
      ASSERT_TRUE(followed.ok()) << c.name << ": " << followed.error();
      EXPECT_EQ(*followed, c.followed) << c.name;
    }
    // Opening refuses the link both below a handle and by its full path, with ELOOP, so that a
    // caller can tell it from a plain file, which gives ENOTDIR below.
    auto opened = shell::open_folder_at(folder, "dir-link");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.system_error(), ELOOP);
    auto by_path = shell::open_folder(root + "\\dir-link");
    ASSERT_FALSE(by_path.ok());
    EXPECT_EQ(by_path.system_error(), ELOOP);
    EXPECT_EQ(shell::examine_path(root + "\\dir-link").value(), K::Link);
    unplant_links();
  }
  auto file = shell::open_folder_at(folder, "plain.txt");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.system_error(), ENOTDIR);
}

TEST_F(Folders, FilesAreCreatedExclusivelyAndAppendedNeverThroughALink) {
  // A folder at the name counts as taken just as a file does.
  for (const char* name : {"plain", "plain.txt"}) {
    auto created = shell::create_file_exclusively(folder, name);
    ASSERT_FALSE(created.ok()) << name;
    EXPECT_EQ(created.system_error(), EEXIST) << name;
  }
  auto fresh = shell::create_file_exclusively(folder, "new.txt");
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  const std::string text = "first";
  ASSERT_TRUE(
      shell::write_all(*fresh, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})
          .ok());
  // Closed before each reopening, so the text must come from three separate opens, each going on
  // at the end of the file and not at its start.
  ASSERT_TRUE(shell::close_file(*fresh).ok());
  for (const std::string more : {" second", " third"}) {
    auto again = shell::open_file_for_append(folder, "new.txt");
    ASSERT_TRUE(again.ok()) << again.error();
    ASSERT_TRUE(
        shell::write_all(*again, {reinterpret_cast<const std::uint8_t*>(more.data()), more.size()})
            .ok());
    ASSERT_TRUE(shell::close_file(*again).ok());
  }
  EXPECT_EQ(read_file(root + "\\new.txt"), "first second third");

  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    plant_links(kind);
    for (const char* name : {"dir-link", "file-link", "dangling"}) {
      if (!exists_no_follow(root + "\\" + name)) continue;
      auto created = shell::create_file_exclusively(folder, name);
      ASSERT_FALSE(created.ok()) << name;
      EXPECT_EQ(created.system_error(), EEXIST) << name;
      auto appended = shell::open_file_for_append(folder, name);
      ASSERT_FALSE(appended.ok()) << name;
      // Which of the three errors comes is left open, as the links differ in kind and target. What
      // is fixed is that the append fails and, below, that the witness is unchanged.
      EXPECT_TRUE(appended.system_error() == ELOOP || appended.system_error() == EISDIR ||
                  appended.system_error() == ENOENT)
          << name << ": " << appended.error();
    }
    EXPECT_EQ(read_file(outside + "\\file.txt"), "keep");
    // A create that went through dangling would show up here as "gone".
    EXPECT_EQ(tree(outside), std::vector<std::string>{"file.txt"});
    unplant_links();
  }
}

TEST_F(Folders, NamesCount255Utf16UnitsAndStayOneEntry) {
  struct Case {
    const char* what;
    std::string name;
    int error;  // 0: created
  };
  // The emoji rows stand on both sides of the limit: 127 make 254 units and fit, 128 make 256 and
  // do not. The EINVAL rows are names that would reach something other than one new entry directly
  // in the folder: a stream of plain.txt, a level further down, or the parent.
  const Case cases[] = {
      {"255 CJK characters", repeat("漢", 255), 0},
      {"256 CJK characters", repeat("漢", 256), ENAMETOOLONG},
      {"127 astral characters: 254 units", repeat("😀", 127), 0},
      {"128 astral characters: 256 units", repeat("😀", 128), ENAMETOOLONG},
      {"255 astral characters: 510 units", repeat("😀", 255), ENAMETOOLONG},
      {"a stream", "plain.txt:hidden", EINVAL},
      {"two levels", "plain\\x", EINVAL},
      {"two levels, the other way", "plain/x", EINVAL},
      {"the parent", "..", EINVAL},
  };
  for (const auto& c : cases) {
    // Wine cuts or refuses a name beyond 255 UTF-8 bytes: only Windows keeps these whole.
    if (c.error == 0 && under_wine()) continue;
    auto made = shell::create_folder_at(folder, c.name);
    if (c.error == 0) {
      EXPECT_TRUE(made.ok()) << c.what << ": " << made.error();
      continue;
    }
    ASSERT_FALSE(made.ok()) << c.what;
    EXPECT_EQ(made.system_error(), c.error) << c.what;
  }
  // "plain\x" and "plain/x" would have made their folder in here.
  EXPECT_EQ(tree(root + "\\plain"), std::vector<std::string>{});
}

TEST_F(Folders, RenameNeverReplaces) {
  // The same folder serves all attempts: a refused rename has to leave it in place, or the last
  // one would have nothing to move.
  ASSERT_TRUE(shell::create_folder_at(folder, "staging").ok());
  for (const char* taken : {"plain", "plain.txt"}) {
    auto r = shell::rename_never_replacing(folder, "staging", taken);
    ASSERT_FALSE(r.ok()) << taken;
    EXPECT_EQ(r.system_error(), EEXIST) << taken;
  }
  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    plant_links(kind);
    // Even a link that leads nowhere keeps its name taken.
    for (const char* taken : {"dir-link", "dangling"}) {
      if (!exists_no_follow(root + "\\" + taken)) continue;
      auto r = shell::rename_never_replacing(folder, "staging", taken);
      ASSERT_FALSE(r.ok()) << taken;
      EXPECT_EQ(r.system_error(), EEXIST) << taken;
    }
    unplant_links();
  }
  ASSERT_TRUE(shell::rename_never_replacing(folder, "staging", "result").ok());
  EXPECT_TRUE(exists_no_follow(root + "\\result"));
  EXPECT_FALSE(exists_no_follow(root + "\\staging"));
}

TEST_F(Folders, RemoveTreeRemovesReparsePointsAsEntries) {
  // A missing tree is an error, not a silent success, so callers that do not mind have to allow
  // for it.
  auto missing = shell::remove_tree(folder, "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  FOR_EACH_PLANTABLE_KIND(kind) {
    SCOPED_TRACE(name_of(kind));
    // Built anew for each kind, since the removal below takes the whole tree. The folder link lies
    // two levels down, so it is met in the middle of the descent.
    ASSERT_TRUE(shell::create_folder_all(root + "\\tree\\deep").ok());
    write_file(root + "\\tree\\deep\\f.txt", "x");
    ASSERT_TRUE(plant(kind, outside, root + "\\tree\\deep\\dir-link", true));
    if (kind != LinkKind::Junction) {
      ASSERT_TRUE(plant(kind, outside + "\\file.txt", root + "\\tree\\file-link", false));
    }
    ASSERT_TRUE(shell::remove_tree(folder, "tree").ok());
    EXPECT_FALSE(exists_no_follow(root + "\\tree"));
    // A reparse point named itself goes as an entry.
    plant_links(kind);
    ASSERT_TRUE(shell::remove_tree(folder, "dir-link").ok());
    EXPECT_FALSE(exists_no_follow(root + "\\dir-link"));
    EXPECT_EQ(tree(outside), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(read_file(outside + "\\file.txt"), "keep");
    // Clears the links that are left; dir-link has gone already.
    unplant_links();
  }
}

TEST_F(Folders, CreateFolderAllMakesTheMissingParents) {
  const std::string deep = root + "\\a\\b\\c";
  ASSERT_TRUE(shell::create_folder_all(deep).ok());
  // The second call finds the whole path there and must succeed as well.
  ASSERT_TRUE(shell::create_folder_all(deep).ok());
  EXPECT_TRUE(shell::open_folder(deep).ok());
  // A file in the place of a parent is an error, not something to replace.
  auto on_file = shell::create_folder_all(root + "\\plain.txt\\x");
  EXPECT_FALSE(on_file.ok());
  EXPECT_EQ(shell::join_path("C:\\a", "b"), "C:\\a\\b");
  // A drive root already ends in a backslash, and no second one is added.
  EXPECT_EQ(shell::join_path("C:\\", "b"), "C:\\b");
}

}  // namespace
