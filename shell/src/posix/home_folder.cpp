/*
 * Finds the user's home folder from HOME, and from the user database when HOME is unset or empty.
 */
#include "shell/posix/home_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace shell {

std::optional<std::string> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home);
  // getpwuid_r with a growing buffer: the entry may be long on directory-service accounts.
  std::string buffer(1024, '\0');
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // The buffer doubles from 1024 bytes up to 1 MiB; ERANGE at that last size falls through and
    // gives nothing.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
      return std::nullopt;
    // pw_dir points into buffer, which ends with this call, so the text is copied out.
    return std::string(found->pw_dir);
  }
}

}  // namespace shell
