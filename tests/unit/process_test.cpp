#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "shell/process.hpp"
#include "shell/system_error.hpp"

TEST(SystemErrorText, HasTheMessageThenTheCode) {
  EXPECT_EQ(shell::system_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(shell::system_error_text(EEXIST), "File exists (os error 17)");
}

TEST(SpawnDetached, MissingProgramGivesTheSystemErrorText) {
  auto r = shell::spawn_detached({"/nonexistent/quillmarch-opener", "x"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(SpawnDetached, PassesOneArgumentWithoutAShellAndLeavesNoZombie) {
  char dir[] = "/tmp/qlm-spawn-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string out = std::string(dir) + "/out";
  std::string script = std::string(dir) + "/rec.sh";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out << ".tmp\"\nmv \"" << out
      << ".tmp\" \"" << out << "\"\n";
  }
  chmod(script.c_str(), 0755);
  const std::string arg = "https://x.test/a b;$(touch /tmp/pwned)&c='d'";
  ASSERT_TRUE(shell::spawn_detached({script, arg}).ok());
  std::string content;
  for (int i = 0; i < 200 && content.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, content, '\0');
  }
  EXPECT_EQ(content, "1\n" + arg + "\n");
  // The reaper collects the child: no zombie child of ours stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string cmd = "ps -o stat= --ppid " + std::to_string(getpid()) + " | grep -c Z > /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}
