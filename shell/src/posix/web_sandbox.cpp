// Probing the namespaces the web content sandbox needs, in a child process of its own.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "shell/posix/unique_fd.hpp"
#include "shell/posix/web_sandbox.hpp"

namespace shell {

namespace {

// Where the web view starts its sandbox from (WebKitGTK's build of Debian).
constexpr const char* kLauncher = "/usr/bin/bwrap";

std::optional<std::string> read_setting(const char* path) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  char buffer[64];
  ssize_t length;
  do {
    length = ::read(fd.get(), buffer, sizeof buffer);
  } while (length < 0 && errno == EINTR);
  if (length < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

struct ProbeResult {
  int unshare_errno = 0;
  int mount_errno = 0;
};

// What bwrap does first: new namespaces (a user namespace unless it runs as root), then the
// mounts made private inside them. The child only makes system calls and ends.
ProbeResult probe(bool user_namespace) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {errno, 0};
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);

  const pid_t child = ::fork();
  if (child < 0) return {errno, 0};
  if (child == 0) {
    ProbeResult result;
    int flags = CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWUTS;
    if (user_namespace) flags |= CLONE_NEWUSER;
    if (::unshare(flags) != 0) {
      result.unshare_errno = errno;
    } else if (::mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0) {
      result.mount_errno = errno;
    }
    (void)!::write(writer.get(), &result, sizeof result);
    ::_exit(0);
  }
  writer.reset();

  ProbeResult result{EIO, 0};  // a child that ended without a word failed
  ProbeResult received;
  ssize_t length;
  do {
    length = ::read(reader.get(), &received, sizeof received);
  } while (length < 0 && errno == EINTR);
  if (length == static_cast<ssize_t>(sizeof received)) result = received;
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

std::optional<SandboxProblem> check_web_sandbox(const std::string& runtime_folder) {
  SandboxReadings readings;
  readings.runtime_folder = runtime_folder;
  struct stat launcher;
  readings.launcher_present = ::stat(kLauncher, &launcher) == 0;
  if (auto problem = diagnose_sandbox(readings)) return problem;
  // Installed setuid root, bwrap makes its namespaces with its own rights.
  if ((launcher.st_mode & S_ISUID) != 0 && launcher.st_uid == 0) return std::nullopt;

  readings.user_namespace = ::getuid() != 0;
  const ProbeResult result = probe(readings.user_namespace);
  readings.probe_errno = result.unshare_errno;
  readings.mount_errno = result.mount_errno;
  if (readings.probe_errno == 0 && readings.mount_errno == 0) return std::nullopt;
  readings.unprivileged_userns_clone = read_setting("/proc/sys/kernel/unprivileged_userns_clone");
  readings.max_user_namespaces = read_setting("/proc/sys/user/max_user_namespaces");
  readings.apparmor_restrict_unprivileged_userns =
      read_setting("/proc/sys/kernel/apparmor_restrict_unprivileged_userns");
  return diagnose_sandbox(readings);
}

}  // namespace shell
