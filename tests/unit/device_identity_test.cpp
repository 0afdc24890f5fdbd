/*
 * Checks how the device identity is read from the settings file in the home folder and how it
 * becomes a script that stores it in the page's localStorage. TempHome points HOME at a fresh
 * folder, so the code under test finds its file by its usual path and the user's own settings stay
 * out of it. Most cases vary the file's content or kind and also confirm that reading leaves the
 * file untouched. The later tests cover the path, the JSON quoting and the script that joins them.
 * HOME belongs to the whole process, so these tests must not run side by side in threads.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "main/device_identity.hpp"
#include "main/json_literal.hpp"
#include "main/settings_reader.hpp"

namespace fs = std::filesystem;
using quillmarch::load_device_identity;

namespace {

// A temporary home folder, set as HOME for the test's duration.
class TempHome {
 public:
  // Sets HOME at once, so a test has to create this object before it calls the code that looks for
  // the settings.
  TempHome() {
    // A writable array, because mkdtemp() replaces the X's in place.
    char pattern[] = "/tmp/qlm-home-XXXXXX";
    dir_ = mkdtemp(pattern);
    const char* old = std::getenv("HOME");
    // Copied, since setenv() may invalidate the pointer. The optional keeps an unset HOME apart
    // from an empty one, so the destructor can restore either.
    if (old) old_home_ = old;
    setenv("HOME", dir_.c_str(), 1);
  }
  ~TempHome() {
    if (old_home_) {
      setenv("HOME", old_home_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    // With an error code remove_all() reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path folder() const { return fs::path(dir_) / "Quillmarch-Studio"; }
  fs::path file() const { return folder() / "config.json"; }
  void write(const std::string& bytes) const {
    fs::create_directories(folder());
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller reads it.
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  std::optional<std::string> old_home_;
};

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The identity as an unprivileged user sees it: a root test process reads every file, so a
// file it may not read has to be tried from another account.
std::optional<std::string> identity_seen_by_nobody(const TempHome& home) {
  // Carries the child's answer back, as the child's memory is separate from the parent's after
  // fork().
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    auto id = load_device_identity();
    // The prefix tells an identity from its absence, even if the identity itself were "none".
    std::string out = id ? "some:" + *id : "none";
    if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
    // _exit() skips the exit handlers and stream buffers inherited from the test process, which
    // would otherwise run or be flushed twice.
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or read() below would wait for an end of
  // file that does not come.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  // Collects the child after the pipe has been drained, so it can neither block on writing nor
  // stay behind as a zombie.
  waitpid(pid, &status, 0);
  // A child that could not change accounts or write exits with 2 or 3. That fails the test here
  // instead of passing for "no identity".
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child for " << home.path();
  if (out.rfind("some:", 0) == 0) return out.substr(5);
  return std::nullopt;
}

// Takes JSON source, not plain text: a string needs its own quotes, so a row can also put a
// number, null or object there.
std::string with_id(const std::string& json_value) {
  return R"({"cloud":{"deviceId":)" + json_value + "}}";
}

// For 127 levels this writes 126 arrays inside the top-level object. The "cloud" object reaches
// only level 2 and does not affect the depth.
std::string nested_arrays_around_id(int total_levels) {
  // The top-level object is one level; the arrays under "deep" make up the rest.
  int arrays = total_levels - 1;
  return R"({"cloud":{"deviceId":"abcdefgh"},"deep":)" + std::string(arrays, '[') +
         std::string(arrays, ']') + "}";
}

// What stands at the settings path when the identity is read.
enum class Entry { File, Missing, Directory, Unreadable };

struct SettingsCase {
  const char* name;
  Entry entry;
  // Written for File and Unreadable only; the other kinds leave it unused.
  std::string content;
  std::optional<std::string> expected;
};

}  // namespace

TEST(LoadDeviceIdentity, JudgesTheSettingsFileAndNeverChangesIt) {
  // 76 + 4 = 80, the longest length accepted, with the hyphen, underscore, digit and capital among
  // its last four characters.
  const std::string eighty = std::string(76, 'x') + "-_9Z";
  const std::vector<SettingsCase> cases = {
      {"missing file", Entry::Missing, "", std::nullopt},
      {"file is a folder", Entry::Directory, "", std::nullopt},
      {"unreadable", Entry::Unreadable, with_id(R"("abcdefgh")"), std::nullopt},
      {"empty file", Entry::File, "", std::nullopt},
      {"8 characters", Entry::File, with_id(R"("abcdEF12")"), "abcdEF12"},
      {"80 characters", Entry::File, with_id('"' + eighty + '"'), eighty},
      {"7 characters", Entry::File, with_id(R"("abcdefg")"), std::nullopt},
      {"81 characters", Entry::File, with_id('"' + eighty + "a\""), std::nullopt},
      {"dot", Entry::File, with_id(R"("abcd.efgh")"), std::nullopt},
      {"space", Entry::File, with_id(R"("abcd efgh")"), std::nullopt},
      {"plus", Entry::File, with_id(R"("abcd+efgh")"), std::nullopt},
      {"non-ASCII letter", Entry::File,
       with_id("\"abcd\xC3\xA9"
               "fgh\""),
       std::nullopt},
      {"percent", Entry::File, with_id(R"("abcd%20efgh")"), std::nullopt},
      {"escaped NUL", Entry::File, with_id(R"("abcd\u0000efgh")"), std::nullopt},
      {"digits only", Entry::File, with_id(R"("12345678")"), "12345678"},
      {"hyphens and underscores only", Entry::File, with_id(R"("-_-_-_-_")"), "-_-_-_-_"},
      {"escape decoding to an allowed letter", Entry::File, with_id(R"("\u0041bcdefgh")"),
       "Abcdefgh"},
      {"escape decoding to a forbidden character", Entry::File, with_id(R"("abcd\/efgh")"),
       std::nullopt},
      {"number", Entry::File, with_id("12345678"), std::nullopt},
      {"null", Entry::File, with_id("null"), std::nullopt},
      {"object", Entry::File, with_id(R"({"deviceId":"abcdefgh"})"), std::nullopt},
      {"deviceId at top level", Entry::File, R"({"deviceId":"abcdefgh"})", std::nullopt},
      {"cloud as string", Entry::File, R"({"cloud":"abcdefgh"})", std::nullopt},
      {"cloud as array", Entry::File, R"({"cloud":[{"deviceId":"abcdefgh"}]})", std::nullopt},
      {"top level array", Entry::File, R"([{"cloud":{"deviceId":"abcdefgh"}}])", std::nullopt},
      {"names are case-sensitive", Entry::File,
       R"({"Cloud":{"deviceId":"abcdefgh"},"cloud":{"DeviceId":"abcdefgh"}})", std::nullopt},
      {"cloud below another member", Entry::File, R"({"other":{"cloud":{"deviceId":"abcdefgh"}}})",
       std::nullopt},
      {"two clouds, the last valid", Entry::File,
       R"({"cloud":{"deviceId":"first-one"},"cloud":{"deviceId":"second-one"}})", "second-one"},
      {"two clouds, the last without deviceId", Entry::File,
       R"({"cloud":{"deviceId":"first-one"},"cloud":{"other":1}})", std::nullopt},
      {"two clouds, the last a string", Entry::File,
       R"({"cloud":{"deviceId":"first-one"},"cloud":"abcdefgh"})", std::nullopt},
      {"two clouds, the first invalid", Entry::File,
       R"({"cloud":[1,2],"cloud":{"deviceId":"second-one"}})", "second-one"},
      {"two deviceIds, the last counts", Entry::File,
       R"({"cloud":{"deviceId":"first-one","deviceId":"second-one"}})", "second-one"},
      {"two deviceIds, the last invalid", Entry::File,
       R"({"cloud":{"deviceId":"first-one","deviceId":7}})", std::nullopt},
      {"extra members everywhere", Entry::File,
       R"({"a":[1,{"cloud":{"deviceId":"wrong-one"}}],"cloud":{"x":null,"deviceId":"abcdefgh",)"
       R"("y":{"deviceId":"wrong-two"},"z":["deviceId"]},"b":{"c":true,"deviceId":"wrong-three"}})",
       "abcdefgh"},
      {"byte-order mark", Entry::File, "\xEF\xBB\xBF" + with_id(R"("abcdefgh")"), std::nullopt},
      {"127 levels", Entry::File, nested_arrays_around_id(127), "abcdefgh"},
      {"128 levels", Entry::File, nested_arrays_around_id(128), std::nullopt},
      {"far too deep", Entry::File, std::string(100000, '['), std::nullopt},
      {"trailing garbage", Entry::File, with_id(R"("abcdefgh")") + "x", std::nullopt},
      {"second value", Entry::File, with_id(R"("abcdefgh")") + "{}", std::nullopt},
      {"NUL then garbage", Entry::File, with_id(R"("abcdefgh")") + std::string("\0garbage", 8),
       std::nullopt},
      {"trailing form feed", Entry::File, with_id(R"("abcdefgh")") + "\f", std::nullopt},
      {"surrounding whitespace", Entry::File, " \t\r\n" + with_id(R"("abcdefgh")") + " \t\r\n",
       "abcdefgh"},
      {"line comment", Entry::File, "// ids\n" + with_id(R"("abcdefgh")"), std::nullopt},
      {"block comment", Entry::File, R"({"cloud":/* c */{"deviceId":"abcdefgh"}})", std::nullopt},
      {"trailing comma", Entry::File, R"({"cloud":{"deviceId":"abcdefgh",}})", std::nullopt},
      {"single quotes", Entry::File, R"({'cloud':{'deviceId':'abcdefgh'}})", std::nullopt},
      {"invalid UTF-8 in another string", Entry::File,
       R"({"note":")"
       "\xC3\x28"
       R"(","cloud":{"deviceId":"abcdefgh"}})",
       std::nullopt},
      {"lone surrogate escape in another string", Entry::File,
       R"({"note":"\ud800","cloud":{"deviceId":"abcdefgh"}})", std::nullopt},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each row, so no file or permission is left over from the row before.
    TempHome home;
    switch (c.entry) {
      case Entry::Missing: break;
      // Creates a folder named config.json, along with its parent.
      case Entry::Directory: fs::create_directories(home.file()); break;
      case Entry::File: home.write(c.content); break;
      case Entry::Unreadable:
        home.write(c.content);
        // Root reads files whatever their permission bits say, so under root the row is tried from
        // the other account.
        if (geteuid() == 0) {
          // mkdtemp() makes a folder that only its owner may enter. The other account needs the
          // execute bit on both folders to reach the file, or the row would pass because of the
          // folders and not the file.
          const auto traversable =
              fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
          fs::permissions(home.path(), traversable);
          fs::permissions(home.folder(), traversable);
          // The other account reads the file while it may.
          ASSERT_EQ(identity_seen_by_nobody(home), "abcdefgh");
        }
        // Comes after the successful read above, so the file's own permissions are the only thing
        // that changes between the two attempts.
        fs::permissions(home.file(), fs::perms::none);
        break;
    }
    struct stat before {};
    bool existed = stat(home.file().c_str(), &before) == 0;
    // Contents are compared only for plain files; an unreadable one is covered by its times and
    // mode.
    std::string bytes_before = c.entry == Entry::File ? read_bytes(home.file()) : "";

    std::optional<std::string> got;
    if (c.entry == Entry::Unreadable && geteuid() == 0) {
      got = identity_seen_by_nobody(home);
    } else {
      got = load_device_identity();
    }
    EXPECT_EQ(got, c.expected);

    struct stat after {};
    bool exists = stat(home.file().c_str(), &after) == 0;
    // Also catches a file being created where there was none. Fatal, because the comparisons below
    // need both results of stat().
    ASSERT_EQ(exists, existed);
    if (existed) {
      // The modification time reveals a rewrite with identical bytes, which comparing contents
      // would miss.
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
    if (c.entry == Entry::File) {
      EXPECT_EQ(read_bytes(home.file()), bytes_before);
    }
  }
}

// A pipe or a link to a device in the file's place gives nothing at once instead of stalling
// start-up on the open or reading without end.
TEST(LoadDeviceIdentity, OnlyARegularFileIsRead) {
  TempHome home;
  fs::create_directories(home.folder());
  // Opening a pipe for reading normally blocks until a writer appears, and none does here. Mode
  // 0600 lets the owner open it, so a refusal is due to its kind and not its permissions.
  ASSERT_EQ(mkfifo(home.file().c_str(), 0600), 0);
  EXPECT_EQ(load_device_identity(), std::nullopt);
  fs::remove(home.file());
  // This link leads to a device that can be opened and has no end, so a check of the link's name
  // alone would not be enough.
  fs::create_symlink("/dev/zero", home.file());
  EXPECT_EQ(load_device_identity(), std::nullopt);
}

// An empty HOME counts as unset: both lead to the folder in the user's password entry.
TEST(SettingsFilePath, UsesHomeOrElseThePasswordEntry) {
  {
    // Scoped so that HOME is restored before its value is saved below.
    TempHome home;
    EXPECT_EQ(quillmarch::settings_file_path(), home.path() + "/Quillmarch-Studio/config.json");
  }
  const char* old = std::getenv("HOME");
  // Copied before the loop changes HOME, which may invalidate the pointer from getenv().
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  for (bool empty : {false, true}) {
    if (empty) {
      setenv("HOME", "", 1);
    } else {
      unsetenv("HOME");
    }
    // Copied at once, because getpwuid() returns storage that a later call may overwrite.
    std::string pw_dir = getpwuid(getuid())->pw_dir;
    EXPECT_EQ(quillmarch::settings_file_path(),
              (fs::path(pw_dir) / "Quillmarch-Studio/config.json").string());
  }
  if (saved) setenv("HOME", saved->c_str(), 1);
}

TEST(JsonStringLiteral, EscapesOnlyWhatJsonRequires) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"abc-_09", R"("abc-_09")"},
      {"https://studio.example.com/my-studio/", R"("https://studio.example.com/my-studio/")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x0b\x1a\x1f", 5), R"("\u0000\u0001\u000b\u001a\u001f")"},
      {"\x7f </script> ' `", "\"\x7f </script> ' `\""},
      {"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, literal] : cases) {
    auto got = quillmarch::json_string_literal(text);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, literal);
  }
  // In turn: a byte that UTF-8 does not use, a sequence cut short, and an encoded surrogate
  // (U+D800), which UTF-8 forbids. Each is an error, not a repaired text.
  for (std::string bad : {"\xff", "a\xC3", "\xED\xA0\x80"}) {
    auto got = quillmarch::json_string_literal(bad);
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().find("UTF-8"), std::string::npos) << got.error();
  }
}

// The browser reports location.href in normalised form, with scheme and host in lower case and the
// default port 443 left out. Comparing it with the address as configured here would fail, so the
// script must carry the normalised one.
TEST(DeviceSeedingScript, IsTheFivePiecesForTheNormalisedStartAddress) {
  TempHome home;
  home.write(with_id(R"("Dev_1234-abcd")"));
  shell::WindowDecl main_window;
  main_window.label = "main";
  main_window.url = "HTTPS://Studio.Example.COM:443/my-studio/";
  main_window.url_is_external = true;
  auto script = quillmarch::device_seeding_script(main_window);
  ASSERT_TRUE(script.ok()) << script.error();
  // Two layers: the Result tells whether building worked, the optional whether there is anything
  // to run.
  ASSERT_TRUE(script->has_value());
  // The script acts only on this exact page and only while the key has no value, so an identity
  // the page already stores is kept.
  EXPECT_EQ(**script,
            "if (window.location.href === \"https://studio.example.com/my-studio/\" && "
            "!localStorage.getItem('qlm-studio-device')) { "
            "localStorage.setItem('qlm-studio-device', \"Dev_1234-abcd\"); }");
}

TEST(DeviceSeedingScript, NothingWithoutIdentityOrOnLocalContent) {
  shell::WindowDecl external;
  external.url = "https://studio.example.com/my-studio/";
  external.url_is_external = true;
  // Copied from the external window, so only the address and its kind differ.
  shell::WindowDecl local = external;
  local.url = "index.html";
  local.url_is_external = false;
  {
    TempHome home;  // no settings file
    auto script = quillmarch::device_seeding_script(external);
    ASSERT_TRUE(script.ok());
    EXPECT_FALSE(script->has_value());
  }
  {
    TempHome home;
    // A valid identity is present here, which leaves the local address as the only reason for
    // getting no script.
    home.write(with_id(R"("abcdefgh")"));
    auto script = quillmarch::device_seeding_script(local);
    ASSERT_TRUE(script.ok());
    EXPECT_FALSE(script->has_value());
  }
}

// A space in the host makes the address invalid. With a good identity in place this must be an
// error, not the empty result that means there is nothing to do.
TEST(DeviceSeedingScript, FailsClearlyOnAnUnparsableStartAddress) {
  TempHome home;
  home.write(with_id(R"("abcdefgh")"));
  shell::WindowDecl broken;
  broken.url = "https://exa mple.com/my-studio/";
  broken.url_is_external = true;
  auto script = quillmarch::device_seeding_script(broken);
  ASSERT_FALSE(script.ok());
  // The message has to quote the address as configured, so whoever reads it can find the faulty
  // setting.
  EXPECT_NE(script.error().find("https://exa mple.com/my-studio/"), std::string::npos)
      << script.error();
}
