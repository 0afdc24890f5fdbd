/*
 * Reads the system's wall clock, which can jump when the time is set.
 */
#include "shell/platform/precise_clock.hpp"

#include <cerrno>

#include "shell/core/system_error.hpp"

namespace shell {

Result<timespec> precise_wall_clock() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return fail_system(errno);
  return now;
}

}  // namespace shell
