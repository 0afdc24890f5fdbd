/*
 * Turns a sandbox diagnosis into one Russian sentence: a fixed opening, then the cause picked by
 * the blocker, with a remedy where one is known.
 */
#include "main/sandbox_message.hpp"

namespace quillmarch {

namespace {

// Each text follows the colon written by sandbox_message, so it starts in lower case unless with a
// name, and brings its own full stop.
std::string cause_and_remedy(const shell::SandboxProblem& problem) {
  switch (problem.blocker) {
    case shell::SandboxBlocker::LauncherMissing:
      return "нет программы bwrap — установите пакет bubblewrap: «sudo apt install bubblewrap».";
    case shell::SandboxBlocker::UsernsCloneDisabled:
      return "в системе отключены непривилегированные пространства имён пользователей — "
             "включите их: «sudo sysctl -w kernel.unprivileged_userns_clone=1».";
    case shell::SandboxBlocker::UserNamespaceLimit:
      return "в системе запрещено создавать пространства имён пользователей "
             "(user.max_user_namespaces равно 0 или исчерпано) — разрешите их: "
             "«sudo sysctl -w user.max_user_namespaces=15000».";
    case shell::SandboxBlocker::AppArmorRestricted:
      return "AppArmor не даёт программам создавать пространства имён пользователей — "
             "разрешите их: «sudo sysctl -w kernel.apparmor_restrict_unprivileged_userns=0».";
    case shell::SandboxBlocker::NotPermitted:
      return "система не разрешает этому пользователю создавать пространства имён (так бывает "
             "в chroot, в контейнере и под запретом seccomp) — запустите программу в обычном "
             "сеансе или разрешите пространства имён пользователей в настройках контейнера.";
    case shell::SandboxBlocker::RuntimeFolderLinked:
      // «её» refers to the feminine «песочница» of the opening, so a new subject there needs a
      // change here too.
      return "её папка времени выполнения «" + problem.detail +
             "» лежит в /var/tmp или /var/run, а их песочница заменяет ссылками — задайте "
             "XDG_RUNTIME_DIR папкой вне них (её обычно задаёт вход в сеанс: /run/user/<UID>) "
             "или перенесите домашнюю папку.";
    // Leaves the switch for the general text below, which offers no remedy and shows the detail
    // instead; a value without a case ends there too.
    case shell::SandboxBlocker::Failed: break;
  }
  return "не удалось создать пространства имён (" + problem.detail + ").";
}

}  // namespace

std::string sandbox_message(const shell::SandboxProblem& problem, bool capitalised) {
  // Only the first letter depends on `capitalised`: LauncherMissing with true gives «Песочница для
  // веб-страниц не может запуститься: нет программы bwrap…».
  return std::string(capitalised ? "Песочница" : "песочница") +
         " для веб-страниц не может запуститься: " + cause_and_remedy(problem);
}

}  // namespace quillmarch
