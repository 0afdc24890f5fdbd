#include "shell/process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "shell/system_error.hpp"

extern char** environ;

namespace shell {

Result<void> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return fail_system(EINVAL);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Our descriptors are opened close-on-exec, so the child inherits none of them.
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return fail_system(rc);

  // Not waited for by the caller; a detached reaper collects the exit status so that no
  // zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return success();
}

}  // namespace shell
