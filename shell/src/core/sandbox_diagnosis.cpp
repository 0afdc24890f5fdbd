// Which system setting keeps the web content sandbox from starting.

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/sandbox_diagnosis.hpp"

namespace shell {

namespace {

// A /proc/sys value without its line end.
std::string value_of(const std::optional<std::string>& text) {
  // A setting that could not be read becomes empty text, which equals neither "0" nor "1", so it
  // is never blamed below.
  if (!text) return {};
  std::string value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

std::string error_text(const char* step, int error) {
  return std::string(step) + ": " + std::strerror(error);
}

// The kernel answers ENOSPC when the count of user namespaces is at its limit (0 included), and
// EUSERS before Linux 4.9; the C libraries of other systems have no EUSERS.
bool is_namespace_limit_error(int error) {
#ifdef EUSERS
  if (error == EUSERS) return true;
#endif
  return error == ENOSPC;
}

}  // namespace

// Resolves the path by its text alone, without touching the disk, and answers true as soon as the
// names so far are /var/tmp or /var/run. For "/var/lib/../run/x" the names go var; var, lib; var;
// var, run: true. A relative or empty path gives false.
bool runtime_folder_blocks_sandbox(std::string_view runtime_folder) {
  if (runtime_folder.empty() || runtime_folder.front() != '/') return false;
  std::vector<std::string_view> names;
  while (!runtime_folder.empty()) {
    const std::size_t slash = runtime_folder.find('/');
    const std::string_view name = runtime_folder.substr(0, slash);
    // Without the case for npos, slash + 1 would wrap to 0, nothing would be removed and the loop
    // would not end.
    runtime_folder.remove_prefix(slash == std::string_view::npos ? runtime_folder.size()
                                                                 : slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // At the root, ".." stays at the root.
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
    if (names.size() == 2 && names[0] == "var" && (names[1] == "tmp" || names[1] == "run"))
      return true;
  }
  return false;
}

// The order decides which cause is named when several hold: the launcher and the folder come
// before the probe's results, and the settings before the bare error number. Nothing is returned
// only when both probes succeeded as well.
std::optional<SandboxProblem> diagnose_sandbox(const SandboxReadings& r) {
  if (!r.launcher_present)
    return SandboxProblem{SandboxBlocker::LauncherMissing, "bwrap not found"};
  if (runtime_folder_blocks_sandbox(r.runtime_folder))
    return SandboxProblem{SandboxBlocker::RuntimeFolderLinked, r.runtime_folder};
  if (r.probe_errno == 0 && r.mount_errno == 0) return std::nullopt;

  if (r.probe_errno == 0) {
    // The namespaces came, but without the rights bwrap needs in them.
    std::string detail = error_text("making the mounts private", r.mount_errno);
    if (r.user_namespace && value_of(r.apparmor_restrict_unprivileged_userns) == "1")
      return SandboxProblem{SandboxBlocker::AppArmorRestricted, std::move(detail)};
    return SandboxProblem{SandboxBlocker::NotPermitted, std::move(detail)};
  }

  std::string detail = error_text("creating the namespaces", r.probe_errno);
  if (r.user_namespace) {
    // The settings matter only when a user namespace was asked for. An EPERM with
    // max_user_namespaces at "0\n" is reported as the limit, not as NotPermitted, because the
    // readings are looked at before the error number.
    if (value_of(r.unprivileged_userns_clone) == "0")
      return SandboxProblem{SandboxBlocker::UsernsCloneDisabled, std::move(detail)};
    if (is_namespace_limit_error(r.probe_errno) || value_of(r.max_user_namespaces) == "0")
      return SandboxProblem{SandboxBlocker::UserNamespaceLimit, std::move(detail)};
    if (value_of(r.apparmor_restrict_unprivileged_userns) == "1")
      return SandboxProblem{SandboxBlocker::AppArmorRestricted, std::move(detail)};
  }
  // Reached when no setting explains the error, or when no user namespace was in play.
  if (r.probe_errno == EPERM || r.probe_errno == EACCES)
    return SandboxProblem{SandboxBlocker::NotPermitted, std::move(detail)};
  return SandboxProblem{SandboxBlocker::Failed, std::move(detail)};
}

}  // namespace shell
