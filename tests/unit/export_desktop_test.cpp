// The desktop folder and the base folder "Quillmarch Studio" on it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/result_dir.hpp"
#include "export_fixture.hpp"
#include "shell/platform/desktop_folder.hpp"
#include "shell/posix/user_folders.hpp"

using namespace quillmarch::export_;
using namespace export_test;
using shell::desktop_folder;
using shell::desktop_folder_of;

// Resolves the desktop folder and the result path against real folders in a temporary home. The
// path under test runs from user-dirs.dirs in the configuration folder to the desktop, then to the
// base folder on it, and ends in a name joined from title and report number. The fixture redirects
// HOME and XDG_CONFIG_HOME first, so a test steers the outcome by rewriting that file or by
// putting something else in the base folder's place.
TEST_F(ExportFolders, DesktopFolderFromUserDirs) {
  struct Case {
    const char* what;
    std::string user_dirs;  // empty: no file
    std::string desktop;
  };
  // A relative, unquoted or unterminated value counts as absent, so those cases end at Desktop in
  // the home folder, like the case without a file. The case with skipped keys has no line break at
  // its end, so a last line must be read without one.
  const Case cases[] = {
      {"no file: Desktop in the home folder", "", home + "/Desktop"},
      {"under $HOME", "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n", home + "/Рабочий стол"},
      {"absolute, trailing slash dropped", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk"},
      {"blanks around the key and =", "  \tXDG_DESKTOP_DIR \t= \"$HOME/D\"\n", home + "/D"},
      {"the home folder itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
      {"a later line wins", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n",
       home + "/B"},
      {"comments and other keys are skipped",
       "# XDG_DESKTOP_DIR=\"$HOME/C\"\nXDG_MUSIC_DIR=\"$HOME/M\"\nXDG_DESKTOP_DIR=\"$HOME/E\"",
       home + "/E"},
      {"a relative value is ignored", "XDG_DESKTOP_DIR=\"Desk\"\n", home + "/Desktop"},
      {"an unquoted value is ignored", "XDG_DESKTOP_DIR=$HOME/Desk\n", home + "/Desktop"},
      {"an unterminated value is ignored", "XDG_DESKTOP_DIR=\"$HOME/Desk\n", home + "/Desktop"},
  };
  for (const auto& c : cases) {
    // SetUp has already written a user-dirs.dirs, which must go before the "no file" case means
    // what it says. When there is nothing left to remove, the failed unlink does no harm.
    unlink((config + "/user-dirs.dirs").c_str());
    if (!c.user_dirs.empty()) write_file(config + "/user-dirs.dirs", c.user_dirs);
    auto desktop_now = desktop_folder();
    ASSERT_TRUE(desktop_now.ok()) << c.what;
    EXPECT_EQ(*desktop_now, c.desktop) << c.what;  // also shows the file is read on every call
  }
}

TEST_F(ExportFolders, DesktopFolderWithoutConfigOrHome) {
  // Without XDG_CONFIG_HOME the configuration folder is ~/.config.
  ASSERT_EQ(mkdir((home + "/.config").c_str(), 0755), 0);
  // The folder name differs from the one in the fixture's own file, so a match proves that
  // ~/.config was read and not config.
  write_file(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n");
  auto desktop_now = desktop_folder_of(home, std::nullopt);
  ASSERT_TRUE(desktop_now.ok());
  EXPECT_EQ(*desktop_now, home + "/Стол");
  desktop_now = desktop_folder_of(home, std::string());
  ASSERT_TRUE(desktop_now.ok());
  EXPECT_EQ(*desktop_now, home + "/Стол");

  // The file in config places the desktop under $HOME, so without a home folder there is nothing
  // to expand it with.
  auto unknown = desktop_folder_of(std::nullopt, config);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown path");
}

TEST_F(ExportFolders, ResolveCreatesTheBaseFolderWithItsParents) {
  write_file(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/a/b/Desk\"\n");
  auto dir = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir->path(), home + "/a/b/Desk/Quillmarch Studio/Отчёт — 0123456789ab");
  struct stat st;
  ASSERT_EQ(lstat((home + "/a/b/Desk/Quillmarch Studio").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(exists_no_follow(dir->path()));  // nothing at the result path yet

  // A second call finds the base folder in place.
  auto again = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->path(), dir->path());
}

TEST_F(ExportFolders, ResolveChecksTheReportNumberBeforeTouchingTheDisk) {
  // One digit short of 12, a number of 14 characters with dashes, and one digit over 48.
  for (const std::string& id :
       {std::string("0123456789a"), std::string("0123-4567-89ab"), std::string(49, 'a')}) {
    auto dir = resolve_result_dir(id, "Отчёт", BaseFolder::CreateWhenMissing);
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error(), "Неверный номер отчёта");
  }
  // CreateWhenMissing would have left this folder behind if the number were checked after the base
  // folder.
  EXPECT_FALSE(exists_no_follow(base));
}

TEST_F(ExportFolders, ReportNumbersOfBothCasesNameDifferentFolders) {
  auto upper = resolve_result_dir("ABCDEF012345", "Отчёт", BaseFolder::CreateWhenMissing);
  auto lower = resolve_result_dir("abcdef012345", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_TRUE(upper.ok() && lower.ok());
  EXPECT_EQ(upper->path(), base + "/Отчёт — ABCDEF012345");
  EXPECT_EQ(lower->path(), base + "/Отчёт — abcdef012345");
}

TEST_F(ExportFolders, BaseFolderThatIsAFileOrALink) {
  write_file(base, "not a folder");
  auto on_file = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_FALSE(on_file.ok());
  EXPECT_EQ(on_file.error(), "File exists (os error 17)");

  ASSERT_EQ(unlink(base.c_str()), 0);
  // This link leads to a real folder, so a check that followed links would accept it and the
  // export would land in outside.
  ASSERT_EQ(symlink(outside.c_str(), base.c_str()), 0);
  auto on_link = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_FALSE(on_link.ok());
  EXPECT_EQ(on_link.error(), "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой");
  EXPECT_TRUE(tree(outside).empty());

  // A link whose target is missing: creating the base folder fails on the link's name.
  ASSERT_EQ(unlink(base.c_str()), 0);
  ASSERT_EQ(symlink((root + "/missing").c_str(), base.c_str()), 0);
  auto on_dangling = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_FALSE(on_dangling.ok());
  EXPECT_EQ(on_dangling.error(), "File exists (os error 17)");
  EXPECT_FALSE(exists_no_follow(root + "/missing"));
}

// A link is refused in the base folder's place, not for the desktop above it. The returned path
// keeps the name desk-link instead of the resolved target, while the base folder is really created
// in real-desk.
TEST_F(ExportFolders, DesktopReachedThroughALinkIsFine) {
  ASSERT_EQ(mkdir((root + "/real-desk").c_str(), 0755), 0);
  ASSERT_EQ(symlink((root + "/real-desk").c_str(), (home + "/desk-link").c_str()), 0);
  write_file(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/desk-link\"\n");
  auto dir = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::CreateWhenMissing);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir->path(), home + "/desk-link/Quillmarch Studio/Отчёт — 0123456789ab");
  EXPECT_TRUE(exists_no_follow(root + "/real-desk/Quillmarch Studio"));
}

// Looking for a result folder creates nothing on the way.
TEST_F(ExportFolders, ResolveWithoutCreatingTheBaseFolder) {
  auto missing = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::MustExist);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(exists_no_follow(base));

  write_file(base, "not a folder");
  // With no attempt to create the folder, the file is reported as "Not a directory", not as the
  // "File exists" that CreateWhenMissing gives.
  auto on_file = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::MustExist);
  ASSERT_FALSE(on_file.ok());
  EXPECT_EQ(on_file.error(), "Not a directory (os error 20)");

  ASSERT_EQ(unlink(base.c_str()), 0);
  ASSERT_EQ(symlink((root + "/missing").c_str(), base.c_str()), 0);
  // CreateWhenMissing answers "File exists" for the same dangling link; here nothing is created,
  // and the demand for a plain folder refuses it.
  auto on_dangling = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::MustExist);
  ASSERT_FALSE(on_dangling.ok());
  EXPECT_EQ(on_dangling.error(),
            "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой");
  EXPECT_FALSE(exists_no_follow(root + "/missing"));

  ASSERT_EQ(unlink(base.c_str()), 0);
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  // MustExist concerns the base folder alone: the result folder is absent here and its path is
  // still returned, so success does not mean that a result exists.
  auto found = resolve_result_dir("0123456789ab", "Отчёт", BaseFolder::MustExist);
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(found->path(), base + "/Отчёт — 0123456789ab");
  EXPECT_EQ(tree(base), std::vector<std::string>{});
}
