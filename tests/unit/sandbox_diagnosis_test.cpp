// What stands in the way of the web content sandbox, from the probe and the system's settings.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "main/sandbox_message.hpp"
#include "shell/core/sandbox_diagnosis.hpp"

namespace {

using shell::SandboxBlocker;

// The error number picks the group of causes and the settings narrow it down. EPERM with
// unprivileged_userns_clone at 0 blames that switch, but at 1 it is NotPermitted. ENOSPC means the
// limit whether that reads 0 or 15000, since a limit above zero can be used up. With
// user_namespace = false the switch does not count, so the same EPERM and 0 give NotPermitted.
TEST(SandboxDiagnosis, NamesTheSettingThatRefusesTheNamespaces) {
  struct Case {
    const char* what;
    // Each row sets only the readings it is about; the first, with none set, shows that the
    // defaults describe a working system. Settings keep the newline that their files end with.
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
      {"runtime folder under /var/tmp, namespaces fine",
       {.runtime_folder = "/var/tmp/home/.cache"},
       SandboxBlocker::RuntimeFolderLinked},
      {"runtime folder under /var/tmp, namespaces refused too",
       {.runtime_folder = "/var/tmp/home/.cache", .probe_errno = EPERM},
       SandboxBlocker::RuntimeFolderLinked},
      {"runtime folder elsewhere", {.runtime_folder = "/run/user/1000"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The runtime folder outranks the namespaces: with /var/tmp/home/.cache it is the blocker
    // named, even when probe_errno is EPERM as well.
    auto problem = shell::diagnose_sandbox(c.readings);
    // This has to be an ASSERT: once both sides agree, a problem implies an expected blocker, so
    // *c.blocker below is never read from an empty optional.
    ASSERT_EQ(problem.has_value(), c.blocker.has_value()) << c.what;
    if (problem) {
      EXPECT_EQ(problem->blocker, *c.blocker) << c.what;
    }
  }
}

// bwrap makes each folder of the path in turn inside the sandbox, before it links /var/tmp and
// /var/run there.
TEST(SandboxDiagnosis, RuntimeFolderBlocksTheSandboxWhereBwrapLinks) {
  // The path is walked part by part, not compared as a prefix. Empty parts and "." drop out and
  // ".." goes up one: /x/../var/tmp/h reaches /var/tmp and blocks, while /var/../tmp/h passes
  // through /var and /tmp only. /var/tmpfs merely shares its first letters.
  struct Case {
    const char* folder;
    bool blocks;
  } cases[] = {
      {"/var/tmp/home/.cache", true},
      {"/var/tmp", true},
      {"/var/tmp/", true},
      {"/var/run/user/1000", true},
      {"//var///tmp/x", true},
      {"/var/./tmp/x", true},
      {"/x/../var/tmp/h", true},
      {"/var/tmp/../home/h/.cache", true},  // /var/tmp is made on the way
      {"/run/user/1000", false},
      {"/home/h/.cache", false},
      {"/tmp/h/.cache", false},
      {"/var/tmpfs/h", false},
      {"/var/lib/tmp", false},
      {"/var", false},
      {"/var/../tmp/h", false},
      {"var/tmp/h", false},  // not a path bwrap is given: GLib's folders are absolute
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::runtime_folder_blocks_sandbox(c.folder), c.blocks) << c.folder;
}

TEST(SandboxDiagnosis, MessageSaysWhatIsMissingAndHowToEnableIt) {
  struct Case {
    // The second member is the detail. Failed and RuntimeFolderLinked put it into the sentence,
    // whereas UserNamespaceLimit leaves it out and names the setting to change.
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
      {{SandboxBlocker::RuntimeFolderLinked, "/var/tmp/home/.cache"},
       "песочница для веб-страниц не может запуститься: её папка времени выполнения "
       "«/var/tmp/home/.cache» лежит в /var/tmp или /var/run, а их песочница заменяет ссылками — "
       "задайте XDG_RUNTIME_DIR папкой вне них (её обычно задаёт вход в сеанс: /run/user/<UID>) "
       "или перенесите домашнюю папку."},
  };
  for (const auto& c : cases) EXPECT_EQ(quillmarch::sandbox_message(c.problem, false), c.sentence);
  // With a start position of 0, rfind can match only at the very beginning, so this checks the
  // opening words alone. The flag turns the first letter into a capital; that letter takes two
  // bytes in UTF-8, so changing the first char by itself would not do.
  EXPECT_EQ(quillmarch::sandbox_message(cases[0].problem, true).rfind("Песочница для", 0), 0u);
}

}  // namespace
