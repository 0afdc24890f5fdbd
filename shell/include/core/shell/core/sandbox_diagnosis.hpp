#pragma once
// What stands in the way of the web content sandbox, read from the system's settings and a
// probe's outcome (the probe itself: shell/posix/web_sandbox.hpp).
//
// The web view runs page content in a sandboxed web process, started through bubblewrap
// (`bwrap`), which puts it into new mount, PID, IPC and UTS namespaces and, unless it runs as
// root or is installed setuid, into a new user namespace too. Where the system refuses those
// namespaces the web process never starts and the program would end in a trap, so the check
// runs before any web view is made: it creates the same namespaces in a short-lived child
// process, and on failure says what stands in the way. There is no fallback to an
// unsandboxed web process.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

enum class SandboxBlocker {
  LauncherMissing,      // no bwrap program where the web view looks for it
  UsernsCloneDisabled,  // kernel.unprivileged_userns_clone = 0 (some kernels have this switch)
  UserNamespaceLimit,   // user.max_user_namespaces is 0, or its limit is reached
  AppArmorRestricted,   // kernel.apparmor_restrict_unprivileged_userns = 1 and no profile allows it
  NotPermitted,         // refused otherwise: a chroot, a container, a seccomp or security policy
  RuntimeFolderLinked,  // the runtime folder lies under /var/tmp or /var/run, which bwrap links
  Failed,               // any other error
};

struct SandboxProblem {
  SandboxBlocker blocker;
  // The failing step and the system's error text, for the technically minded; for
  // RuntimeFolderLinked, the runtime folder.
  std::string detail;
};

// bwrap makes the sandbox's runtime folder (XDG_RUNTIME_DIR, or the cache folder when that is
// unset) before it links /var/tmp to /tmp and /var/run to /run inside the sandbox; a runtime
// folder under either makes that a folder first, so the link fails ("Can't make symlink at
// /var/tmp: File exists") and the web process never starts. Judged on the path as written,
// as bwrap walks it: "." and ".." resolved by name, repeated slashes as one.
bool runtime_folder_blocks_sandbox(std::string_view runtime_folder);

// What the system's settings and the probe's outcome say. `probe_errno` is the error of
// creating the namespaces, or 0 when that worked and making the mounts private failed with
// `mount_errno`. The settings are the texts of the /proc/sys files, absent when there is none.
struct SandboxReadings {
  bool launcher_present = true;
  std::string runtime_folder = std::string();  // the one the web view gives its sandbox
  int probe_errno = 0;
  int mount_errno = 0;
  bool user_namespace = true;  // the probe asked for a user namespace
  // Spelt out for the tables that name only some readings, which GCC 12 would take as missing.
  std::optional<std::string> unprivileged_userns_clone = std::nullopt;
  std::optional<std::string> max_user_namespaces = std::nullopt;
  std::optional<std::string> apparmor_restrict_unprivileged_userns = std::nullopt;
};

// The blocker the readings point at; nothing when the probe succeeded.
std::optional<SandboxProblem> diagnose_sandbox(const SandboxReadings& readings);

}  // namespace shell
