// Downloads: the file name made from a suggested name, the free name beside the user's
// files, the download folder, and the private folder the engine writes into.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "core/download_name.hpp"
#include "core/download_notice.hpp"
#include "posix/download_file.hpp"
#include "shell/posix/user_folders.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The stream is a temporary, so the bytes are flushed and the file closed before the function
// returns. An existing file is truncated.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, so a missing file shows up as a content
// mismatch and not as an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at direct entries of the folder, hidden ones included. A set makes the comparison
// independent of the order in which the directory lists them.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

}  // namespace

// Separators are dropped, not used to split the path: "/etc/passwd" becomes "etcpasswd". Leading
// dots go afterwards, so "../../.bashrc" first turns into ".....bashrc" and then into "bashrc". A
// suggestion with nothing left falls back to "download".
TEST(CleanDownloadName, KeepsAPlainFileNameOfTheSuggestion) {
  // The limit is 244 bytes, which is 255 less the 11 of ".wkdownload". It counts bytes, not
  // characters: 120 two-byte "ж" plus ".csv" make exactly 244, while 60 four-byte characters after
  // "a" plus ".txt" would make 245, so 59 stay. Some literals are split in two because a hex
  // escape would otherwise swallow a following "d" or "b" as another digit. The NUL case passes
  // its length, 7, because a plain literal would end at the NUL.
  struct Case {
    const char* what;
    std::string suggested, name;
  } cases[] = {
      {"plain", "report.csv", "report.csv"},
      {"Cyrillic and spaces inside", "Отчёт за май.pdf", "Отчёт за май.pdf"},
      {"empty", "", "download"},
      {"only dots and spaces", " . .. ", "download"},
      {"path of another folder", "../../.bashrc", "bashrc"},
      {"absolute path", "/etc/passwd", "etcpasswd"},
      {"backslashes", "..\\..\\evil.exe", "evil.exe"},
      {"hidden file", ".env", "env"},
      {"leading and trailing spaces", "  a b.txt  ", "a b.txt"},
      {"control characters",
       std::string("a\x01\tb\nc\x7f"
                   "d\xc2\x85.txt"),
       "abcd.txt"},
      {"a NUL byte", std::string("a\0b.txt", 7), "ab.txt"},
      {"bidirectional override", "invoice\u202Etxt.exe", "invoicetxt.exe"},
      {"ill-formed UTF-8",
       "a\xff"
       "b.txt",
       "a\uFFFD"
       "b.txt"},
      // The engine writes "<name>.wkdownload" first: that name must fit in 255 bytes too.
      {"244 bytes stay", repeat("a", 240) + ".csv", repeat("a", 240) + ".csv"},
      {"245 bytes lose the stem's last byte", repeat("a", 241) + ".csv", repeat("a", 240) + ".csv"},
      {"254 bytes", repeat("a", 250) + ".csv", repeat("a", 240) + ".csv"},
      {"cut between characters, never inside one", repeat("ж", 200) + ".csv",
       repeat("ж", 120) + ".csv"},
      {"four-byte characters after a one-byte one", "a" + repeat("😀", 100) + ".txt",
       "a" + repeat("😀", 59) + ".txt"},
      {"an over-long extension is cut as the name", "a." + repeat("b", 300),
       "a." + repeat("b", 242)},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::clean_download_name(c.suggested), c.name) << c.what;
}

// Zero means the name as it is. The number goes before the last dot, and the stem gives up as many
// bytes as the number takes: " (1)" is 4 bytes, so 240 becomes 236; " (10000)" is 8 bytes, so 120
// two-byte letters become 116. Both results are again 244 bytes long.
TEST(NumberedName, CountsBeforeTheExtensionWithinTheLongestDownloadName) {
  struct Case {
    std::string name;
    unsigned n;
    std::string out;
  } cases[] = {
      {"report.csv", 0, "report.csv"},
      {"report.csv", 1, "report (1).csv"},
      {"report.csv", 12, "report (12).csv"},
      {"README", 2, "README (2)"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"},
      {repeat("a", 240) + ".csv", 1, repeat("a", 236) + " (1).csv"},
      {repeat("ж", 120) + ".csv", 10000, repeat("ж", 116) + " (10000).csv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::numbered_name(c.name, c.n), c.out) << c.name << " " << c.n;
}

// The failure text ends in one full stop whether or not the reason brings its own, and an empty
// reason drops the colon as well.
TEST(DownloadNotice, NamesTheFileAndTheFolder) {
  EXPECT_EQ(shell::download_saved_text("report (1).csv", "/home/anna/Загрузки"),
            "Файл «report (1).csv» сохранён в папке «/home/anna/Загрузки».");
  EXPECT_EQ(shell::download_failed_text("report.csv", "Connection terminated unexpectedly"),
            "Не удалось сохранить файл «report.csv»: Connection terminated unexpectedly.");
  EXPECT_EQ(shell::download_failed_text("report.csv", "/home/anna/Downloads: Permission denied."),
            "Не удалось сохранить файл «report.csv»: /home/anna/Downloads: Permission denied.");
  EXPECT_EQ(shell::download_failed_text("report.csv", ""),
            "Не удалось сохранить файл «report.csv».");
}

// An entry that names the home folder, with "$HOME/" or by its full path, falls back to Downloads,
// as relative and commented entries do. A trailing slash is cut from an absolute path.
TEST(DownloadFolder, IsTheDesktopsDownloadFolderNeverTheHomeFolder) {
  struct Case {
    const char* what;
    std::optional<std::string> user_dirs;  // contents; nothing: no file
    std::string folder;                    // "~" is the home folder
  } cases[] = {
      {"no user-dirs.dirs", std::nullopt, "~/Downloads"},
      {"under home", "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n", "~/Загрузки"},
      {"absolute", "XDG_DOWNLOAD_DIR=\"/srv/in/\"\n", "/srv/in"},
      {"other entries only", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "~/Downloads"},
      {"the home folder itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "~/Downloads"},
      {"the home folder by its path", "XDG_DOWNLOAD_DIR=\"HOME\"\n", "~/Downloads"},
      {"a later line wins", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\n  XDG_DOWNLOAD_DIR = \"$HOME/b\"\n",
       "~/b"},
      {"relative forms are ignored", "XDG_DOWNLOAD_DIR=\"in\"\n", "~/Downloads"},
      {"a commented line is ignored", "# XDG_DOWNLOAD_DIR=\"$HOME/x\"\n", "~/Downloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so the user-dirs.dirs of one case can't reach the next, above
    // all the case that has no such file.
    TempFolder t;
    const std::string home = t / "home";
    fs::create_directories(home + "/.config");
    if (c.user_dirs) {
      std::string text = *c.user_dirs;
      // The home path is known only at run time, so the quoted word HOME stands for it in the
      // table. The search includes the opening quote, which is why "$HOME/a" is left alone.
      if (auto at = text.find("\"HOME\""); at != std::string::npos)
        text.replace(at, 6, "\"" + home + "\"");
      write_file(home + "/.config/user-dirs.dirs", text);
    }
    auto folder = shell::download_folder_of(home, std::nullopt);
    ASSERT_TRUE(folder.ok()) << folder.error();
    std::string expected = c.folder;
    if (expected.starts_with("~")) expected = home + expected.substr(1);
    EXPECT_EQ(folder.value(), expected);
  }
  // With neither argument given there is nothing to build a path from, and the call reports an
  // error instead of picking a folder.
  EXPECT_EQ(shell::download_folder_of(std::nullopt, std::nullopt).error(), "unknown home folder");
}

TEST(DownloadFile, NeverReplacesAFileAndLeavesNothingBehindWhenDiscarded) {
  TempFolder t;
  const std::string folder = t / "Downloads";  // missing: made on the first download
  // The download begins before the user's two files appear, so the free name has to be found when
  // it finishes. A name settled here would collide.
  auto first = shell::DownloadFile::begin(folder, "report.csv");
  ASSERT_TRUE(first.ok()) << first.error();
  write_file(folder + "/report.csv", "the user's own");
  write_file(folder + "/report (1).csv", "also the user's");

  // The engine writes into a private hidden folder of the download folder.
  const std::string partial = first->partial_path();
  const std::string private_folder = fs::path(partial).parent_path();
  EXPECT_EQ(fs::path(private_folder).parent_path(), folder);
  EXPECT_TRUE(fs::path(private_folder).filename().string().starts_with("."));
  struct stat st {};
  // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
  ASSERT_EQ(lstat(private_folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  write_file(partial, "downloaded");

  auto placed = first->finish();
  ASSERT_TRUE(placed.ok()) << placed.error();
  EXPECT_EQ(placed.value(), "report (2).csv");
  EXPECT_EQ(read_file(folder + "/report.csv"), "the user's own");
  EXPECT_EQ(read_file(folder + "/report (1).csv"), "also the user's");
  EXPECT_EQ(read_file(folder + "/report (2).csv"), "downloaded");
  // The first download is still in scope here, so it is finish() that has removed the private
  // folder, not the destructor.
  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{"report.csv", "report (1).csv", "report (2).csv"}));

  // A failed download: what was written goes, and so does the private folder.
  {
    auto failed = shell::DownloadFile::begin(folder, "report.csv");
    ASSERT_TRUE(failed.ok()) << failed.error();
    write_file(failed->partial_path(), "half");
    failed->discard();
  }
  // Or nothing was written yet, and the download ends with its owner.
  { ASSERT_TRUE(shell::DownloadFile::begin(folder, "other.csv").ok()); }
  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{"report.csv", "report (1).csv", "report (2).csv"}));
}

// A leftover folder goes when the process number in its name belongs to no running process and the
// folder is empty. The sweep happens in begin().
TEST(DownloadFile, RemovesOnlyTheEmptyPrivateFoldersOfEndedProcesses) {
  TempFolder t;
  // A child that has exited gives a process number that was real and is now free. It leaves
  // through _exit so that it runs none of the test program's exit handlers.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  // Until it is waited for, an ended child stays as a zombie and its number still counts as taken.
  waitpid(ended, nullptr, 0);
  const std::string of_ended = ".download-" + std::to_string(ended) + "-0a1b2c3d4e5f";
  const std::string with_a_file = ".download-" + std::to_string(ended) + "-ffffffffffff";
  // Process 1 runs as long as the system does, so its folder must stay although it is empty.
  const std::string of_a_live_one = ".download-1-0a1b2c3d4e5f";
  for (const auto& name : {of_ended, with_a_file, of_a_live_one}) mkdir((t / name).c_str(), 0700);
  write_file(t / with_a_file + "/half.bin", "half");

  auto file = shell::DownloadFile::begin(t.path(), "a.txt");
  ASSERT_TRUE(file.ok()) << file.error();
  const std::string own = fs::path(file->partial_path()).parent_path().filename();
  EXPECT_TRUE(own.starts_with(".download-" + std::to_string(getpid()) + "-")) << own;
  EXPECT_EQ(names_in(t.path()), (std::set<std::string>{with_a_file, of_a_live_one, own}));
}

// The error text is the folder, then the system's reason with its errno.
TEST(DownloadFile, FailsWithTheFolderAndTheReason) {
  TempFolder t;
  write_file(t / "file", "");
  auto in_a_file = shell::DownloadFile::begin(t / "file", "a.txt");
  ASSERT_FALSE(in_a_file.ok());
  EXPECT_EQ(in_a_file.error(), t / "file" + ": Not a directory (os error 20)");
  // begin() makes the download folder itself but not its parents: a missing "Downloads" is created
  // in the test above, while a missing "none" is an error.
  auto below_nothing = shell::DownloadFile::begin(t / "none/Downloads", "a.txt");
  ASSERT_FALSE(below_nothing.ok());
  EXPECT_EQ(below_nothing.error(),
            t / "none/Downloads" + ": No such file or directory (os error 2)");
}
