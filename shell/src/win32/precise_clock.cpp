/*
 * Reads the system's precise time, which counts 100 ns steps from 1601, and rebases it to 1970 as
 * a timespec.
 */
#include "shell/platform/precise_clock.hpp"

#include <windows.h>

#include <cstdint>

namespace shell {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;                    // of 100 ns
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;  // FILETIME's start

}  // namespace

Result<timespec> precise_wall_clock() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                now.dwLowDateTime) -
      kTicksFrom1601To1970;
  timespec result{};
  // Before 1970: a negative second, which the caller refuses.
  result.tv_sec = ticks >= 0 ? ticks / kTicksPerSecond : -1;
  // 15,000,000 ticks are 1 second and 5,000,000 left over, which times 100 makes 500,000,000 ns.
  result.tv_nsec = ticks >= 0 ? static_cast<long>(ticks % kTicksPerSecond) * 100 : 0;
  return result;
}

}  // namespace shell
