// What stands in the way of the web content sandbox, from the probe and the system's settings.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "main/sandbox_message.hpp"
#include "shell/core/sandbox_diagnosis.hpp"

namespace {

using shell::SandboxBlocker;

TEST(SandboxDiagnosis, NamesTheSettingThatRefusesTheNamespaces) {
  struct Case {
    const char* what;
    shell::SandboxReadings readings;
    std::optional<SandboxBlocker> blocker;
  } cases[] = {
      {"works", {}, std::nullopt},
      {"no bwrap", {.launcher_present = false}, SandboxBlocker::LauncherMissing},
      {"switch off",
       {.probe_errno = EPERM, .unprivileged_userns_clone = "0\n"},
       SandboxBlocker::UsernsCloneDisabled},
      {"switch on, other refusal",
       {.probe_errno = EPERM, .unprivileged_userns_clone = "1\n"},
       SandboxBlocker::NotPermitted},
      {"limit zero",
       {.probe_errno = ENOSPC, .max_user_namespaces = "0\n"},
       SandboxBlocker::UserNamespaceLimit},
      {"limit reached",
       {.probe_errno = ENOSPC, .max_user_namespaces = "15000\n"},
       SandboxBlocker::UserNamespaceLimit},
      {"apparmor refuses the mounts",
       {.mount_errno = EPERM, .apparmor_restrict_unprivileged_userns = "1\n"},
       SandboxBlocker::AppArmorRestricted},
      {"apparmor refuses the namespace",
       {.probe_errno = EACCES, .apparmor_restrict_unprivileged_userns = "1\n"},
       SandboxBlocker::AppArmorRestricted},
      {"chroot",
       {.probe_errno = EPERM, .max_user_namespaces = "15000\n"},
       SandboxBlocker::NotPermitted},
      {"root without the right",
       {.probe_errno = EPERM, .user_namespace = false, .unprivileged_userns_clone = "0\n"},
       SandboxBlocker::NotPermitted},
      {"other error", {.probe_errno = EINVAL}, SandboxBlocker::Failed},
  };
  for (const auto& c : cases) {
    auto problem = shell::diagnose_sandbox(c.readings);
    ASSERT_EQ(problem.has_value(), c.blocker.has_value()) << c.what;
    if (problem) {
      EXPECT_EQ(problem->blocker, *c.blocker) << c.what;
    }
  }
}

TEST(SandboxDiagnosis, MessageSaysWhatIsMissingAndHowToEnableIt) {
  struct Case {
    shell::SandboxProblem problem;
    std::string sentence;
  } cases[] = {
      {{SandboxBlocker::UserNamespaceLimit, "creating the namespaces: No space left on device"},
       "песочница для веб-страниц не может запуститься: в системе запрещено создавать "
       "пространства имён пользователей (user.max_user_namespaces равно 0 или исчерпано) — "
       "разрешите их: «sudo sysctl -w user.max_user_namespaces=15000»."},
      {{SandboxBlocker::Failed, "creating the namespaces: Invalid argument"},
       "песочница для веб-страниц не может запуститься: не удалось создать пространства имён "
       "(creating the namespaces: Invalid argument)."},
  };
  for (const auto& c : cases) EXPECT_EQ(quillmarch::sandbox_message(c.problem, false), c.sentence);
  EXPECT_EQ(quillmarch::sandbox_message(cases[0].problem, true).rfind("Песочница для", 0), 0u);
}

}  // namespace
