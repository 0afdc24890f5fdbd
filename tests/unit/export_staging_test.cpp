// Committing a staging folder to its result path and discarding it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/staging.hpp"
#include "export_fixture.hpp"

using namespace quillmarch::export_;
using namespace export_test;

namespace {

// Commits or discards a small staged tree and then compares the disk on both sides. SetUp builds
// the base folder and the tree in it before opening the base folder, because both operations take
// that open folder and plain names inside it. A commit has to move the whole tree or leave it as
// it was, and a discard has to remove it without reaching through links into outside.
class ExportStaging : public ExportFolders {
 protected:
  void SetUp() override {
    ExportFolders::SetUp();
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    staging = base + "/" + kStagingName;
    result = base + "/" + kResultName;
    ASSERT_EQ(mkdir(staging.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((staging + "/img").c_str(), 0755), 0);
    write_file(staging + "/index.html", "<p>");
    write_file(staging + "/img/one.png", "png");
    base_fd = open_folder(base);
    ASSERT_TRUE(base_fd.valid());
  }

  shell::Result<void> commit() { return commit_staging(base_fd, kStagingName, kResultName); }
  shell::Result<void> discard(const std::string& name = kStagingName) {
    return discard_staging(base_fd, name);
  }

  // Static, because the name serves as a default argument of discard, where an ordinary member is
  // not allowed.
  static inline const std::string kStagingName = ".quillmarch-0123456789ab-1";
  static inline const std::string kResultName = "Отчёт — 0123456789ab";
  std::string staging, result;
  shell::Folder base_fd;
};

// In the sorted order that tree returns; the comparison depends on it.
const std::vector<std::string> kStagedTree = {"img", "img/one.png", "index.html"};

}  // namespace

TEST_F(ExportStaging, CommitRenamesTheStagingFolder) {
  ASSERT_TRUE(commit().ok());
  EXPECT_FALSE(exists_no_follow(staging));
  EXPECT_EQ(tree(result), kStagedTree);
  EXPECT_EQ(read_file(result + "/img/one.png"), "png");
}

TEST_F(ExportStaging, CommitNeverTakesAnOccupiedResultPath) {
  struct Case {
    const char* what;
    void (*occupy)(const std::string& result, const std::string& outside);
    std::string message;
  };
  // The empty folder matters most: a plain rename puts one folder over another empty one without
  // an error, so the commit needs more than the system's default behaviour.
  const Case cases[] = {
      {"an empty folder", [](const std::string& r, const std::string&) { mkdir(r.c_str(), 0755); },
       "Место для результата уже занято"},
      {"a file", [](const std::string& r, const std::string&) { write_file(r, "x"); },
       "Место для результата уже занято"},
      {"a link to a folder",
       [](const std::string& r, const std::string& o) { symlink(o.c_str(), r.c_str()); },
       "Место для результата уже занято"},
      // Looking through the link finds nothing; the rename still refuses to replace the link.
      {"a link whose target is missing",
       [](const std::string& r, const std::string& o) {
         symlink((o + "/gone").c_str(), r.c_str());
       },
       "File exists (os error 17)"},
  };
  // All cases share one staging folder. That works because a refused commit leaves it complete,
  // which is checked in each round.
  for (const auto& c : cases) {
    c.occupy(result, outside);
    auto r = commit();
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
    EXPECT_EQ(tree(staging), kStagedTree) << c.what;
    EXPECT_TRUE(tree(outside).empty()) << c.what;
    std::error_code ec;
    // Removes the link and not its target, so the next case finds the result path free.
    std::filesystem::remove(result, ec);
  }
}

TEST_F(ExportStaging, CommitOfAMissingStagingFolderGivesTheSystemText) {
  // The base folder exists and only the count at the end of the name differs, so the error
  // concerns the staging folder alone.
  auto r = commit_staging(base_fd, ".quillmarch-0123456789ab-2", kResultName);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(exists_no_follow(result));
}

TEST_F(ExportStaging, DiscardRemovesLinksButNeverTheirTargets) {
  ASSERT_EQ(mkdir((outside + "/kept").c_str(), 0755), 0);
  write_file(outside + "/kept/data.txt", "keep");
  write_file(outside + "/file.txt", "keep");
  ASSERT_EQ(symlink(outside.c_str(), (staging + "/to-outside").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/file.txt").c_str(), (staging + "/img/to-file").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/gone").c_str(), (staging + "/dangling").c_str()), 0);
  // A pipe has to be unlinked without being opened, since opening it for reading could wait for a
  // writer.
  ASSERT_EQ(mkfifo((staging + "/img/pipe").c_str(), 0644), 0);

  ASSERT_TRUE(discard().ok());
  EXPECT_FALSE(exists_no_follow(staging));
  EXPECT_EQ(tree(outside), (std::vector<std::string>{"file.txt", "kept", "kept/data.txt"}));
  EXPECT_EQ(read_file(outside + "/kept/data.txt"), "keep");
  EXPECT_EQ(read_file(outside + "/file.txt"), "keep");
  EXPECT_EQ(tree(base), std::vector<std::string>{});
}

TEST_F(ExportStaging, DiscardOfALinkInTheStagingFoldersPlaceRemovesOnlyTheLink) {
  // Frees the staging name, so that the link can take the place of the real folder.
  ASSERT_TRUE(discard().ok());
  write_file(outside + "/data.txt", "keep");
  ASSERT_EQ(symlink(outside.c_str(), staging.c_str()), 0);
  ASSERT_TRUE(discard().ok());
  EXPECT_FALSE(exists_no_follow(staging));
  EXPECT_EQ(tree(outside), std::vector<std::string>{"data.txt"});
}

TEST_F(ExportStaging, DiscardOfAMissingFolderGivesTheSystemText) {
  auto r = discard(".quillmarch-0123456789ab-2");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

// A tree far deeper than both the path limit and the descriptors a process may hold.
TEST_F(ExportStaging, DiscardOfADeepTreeWithFewDescriptors) {
  constexpr int kDepth = 1000;  // about 6,000 characters of path, far over 64 descriptors
  // The tree is built through descriptors because its full path would exceed what a single call
  // accepts.
  int fd = open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Each round leaves a file beside the next level, so no folder on the way down is empty except
  // for its subfolder. The next level is opened before the current one is closed, which keeps at
  // most two of these descriptors open.
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(mkdirat(fd, "level", 0755), 0);
    int file = openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
    int next = openat(fd, "level", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    close(fd);
    fd = next;
  }
  // The link sits at the very bottom, so the rule about targets is tested at full depth too.
  ASSERT_EQ(symlinkat(outside.c_str(), fd, "to-outside"), 0);
  close(fd);
  write_file(outside + "/data.txt", "keep");

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  // Only the soft limit drops; the hard limit stays, which allows raising it again afterwards.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  auto r = discard();
  // Restored before any assertion, since a failed ASSERT returns at once and would leave later
  // tests in this process with 64 descriptors.
  setrlimit(RLIMIT_NOFILE, &old);

  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(exists_no_follow(staging));
  EXPECT_EQ(tree(outside), std::vector<std::string>{"data.txt"});
}
