// A full disk under the desktop: the system's text reaches the caller and the export stays.
// The small disk is a tmpfs mounted in a private mount namespace of a child process, so the
// test needs the right to make one; without it the test is skipped.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "export/report_export.hpp"
#include "export/write_piece.hpp"
#include "export_fixture.hpp"

using namespace quillmarch::export_;
using namespace export_test;

namespace {

constexpr int kCannotMount = 77;

// Runs in the child, on a desktop that holds 64 KiB.
void export_onto_a_full_disk(const std::string& base) {
  Exports exports;
  const char* id = "0123456789ab";
  auto opened = begin_report_export(exports, id, "Отчёт");
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_TRUE(*opened);

  const auto piece = pattern(kMaxPieceBytes);
  auto first = write_report_piece(exports, id, "big.bin", piece, true);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "No space left on device (os error 28)");
  // Still pending: the next piece reaches the disk again, and the cancel works.
  auto next = write_report_piece(exports, id, "big.bin", piece, false);
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error(), "No space left on device (os error 28)");
  ASSERT_TRUE(finish_report_export(exports, id, true).ok());
  EXPECT_TRUE(tree(base).empty());
  auto after = write_report_piece(exports, id, "big.bin", piece, false);
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "Сохранение результата ещё не началось");
}

}  // namespace

TEST_F(ExportFolders, FullDiskGivesTheSystemTextAndKeepsTheExport) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", desktop.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
      _exit(kCannotMount);
    export_onto_a_full_disk(base);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount)
    GTEST_SKIP() << "no private mount namespace for a small tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
  EXPECT_TRUE(tree(desktop).empty());  // the tmpfs never showed outside the child
}
