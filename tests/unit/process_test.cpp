#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "shell/core/system_error.hpp"
#include "shell/posix/process.hpp"
#include "shell/posix/unique_fd.hpp"

TEST(SystemErrorText, HasTheMessageThenTheCode) {
  EXPECT_EQ(shell::system_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(shell::system_error_text(EEXIST), "File exists (os error 17)");
}

TEST(SpawnDetached, MissingProgramGivesTheSystemErrorText) {
  auto r = shell::spawn_detached({"/nonexistent/quillmarch-opener", "x"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

namespace {

// A folder of its own with a shell script `rec.sh` whose body writes to "$OUT" (the file
// `out` beside it), which appears whole once the script is done.
struct ScriptFolder {
  explicit ScriptFolder(const std::string& body) {
    char pattern[] = "/tmp/qlm-spawn-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    out = dir + "/out";
    script = dir + "/rec.sh";
    std::ofstream s(script);
    s << "#!/bin/sh\nOUT=\"" << out << ".tmp\"\n" << body << "\nmv \"$OUT\" \"" << out << "\"\n";
    s.close();
    chmod(script.c_str(), 0755);
  }
  ~ScriptFolder() { std::system(("rm -rf " + dir).c_str()); }

  // What the script wrote, or nothing after two seconds.
  std::string wait_for_output() const {
    std::string content;
    for (int i = 0; i < 200 && content.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(out);
      std::getline(in, content, '\0');
    }
    return content;
  }

  std::string dir, out, script;
};

}  // namespace

TEST(SpawnDetached, PassesOneArgumentWithoutAShellAndLeavesNoZombie) {
  ScriptFolder folder("printf '%s\\n' \"$#\" \"$1\" > \"$OUT\"");
  const std::string arg = "https://x.test/a b;$(touch /tmp/pwned)&c='d'";
  ASSERT_TRUE(shell::spawn_detached({folder.script, arg}).ok());
  EXPECT_EQ(folder.wait_for_output(), "1\n" + arg + "\n");
  // The reaper collects the child: no zombie child of ours stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string cmd = "ps -o stat= --ppid " + std::to_string(getpid()) + " | grep -c Z > /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

TEST(SpawnDetached, TheChildInheritsNoDescriptorLeftOpenWithoutCloseOnExec) {
  // As a library may: opened without close-on-exec, and kept.
  shell::UniqueFd opened(open("/dev/urandom", O_RDONLY));
  ASSERT_TRUE(opened.valid());
  shell::UniqueFd kept(fcntl(opened.get(), F_DUPFD, 20));
  ASSERT_TRUE(kept.valid());
  const std::string fd = std::to_string(kept.get());
  ScriptFolder folder("if [ -e /proc/$$/fd/" + fd +
                      " ]; then echo inherited; else echo closed; fi > \"$OUT\"");
  ASSERT_TRUE(shell::spawn_detached({folder.script}).ok());
  EXPECT_EQ(folder.wait_for_output(), "closed\n");
}
