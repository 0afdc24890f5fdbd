#pragma once
// The system's wall clock at its finest.

#include <time.h>

#include "shell/core/result.hpp"

namespace shell {

// Now, since 1970-01-01 00:00:00 UTC. Linux: CLOCK_REALTIME, in nanoseconds. Windows:
// GetSystemTimePreciseAsFileTime, in units of 100 ns, so tv_nsec is a multiple of 100. Fails
// with the system error text.
Result<timespec> precise_wall_clock();

}  // namespace shell
