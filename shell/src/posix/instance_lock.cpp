/*
 * Opens the lock file, creating it when missing, and asks for an exclusive flock without waiting,
 * so that the caller can try a hand-off instead.
 */
#include "posix/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "shell/core/system_error.hpp"

namespace shell {

InstanceLock take_instance_lock(const RuntimeFolder& folder, const std::string& name) {
  InstanceLock lock;
  UniqueFd fd(
      ::openat(folder.fd.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    lock.error = folder.path + "/" + name + ": " + system_error_text(errno);
    return lock;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      // No error text here: a lock held by another process is an expected answer, not a failure.
      lock.outcome = InstanceLock::Outcome::HeldElsewhere;
    } else {
      lock.error = folder.path + "/" + name + ": " + system_error_text(errno);
    }
    return lock;
  }
  lock.outcome = InstanceLock::Outcome::Acquired;
  // The lock lives with the open descriptor, so it must move out before the local fd closes it.
  lock.fd = std::move(fd);
  return lock;
}

}  // namespace shell
