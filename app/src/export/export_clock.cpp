/*
 * Turns a seconds and nanoseconds pair into one 128-bit count and writes such counts in decimal by
 * hand.
 */
#include "export/export_clock.hpp"

#include <algorithm>

#include "export/messages.hpp"
#include "shell/platform/precise_clock.hpp"

namespace quillmarch::export_ {

shell::Result<Nanoseconds> nanoseconds_since_epoch(const timespec& now) {
  if (now.tv_sec < 0) return shell::fail(messages::kClockBeforeEpoch);
  // Widening before the multiplication keeps the product in 128 bits: 2 s and 5 ns give
  // 2000000005. Negative seconds would wrap to a huge count, hence the check first.
  return static_cast<Nanoseconds>(now.tv_sec) * 1'000'000'000u +
         static_cast<Nanoseconds>(now.tv_nsec);
}

shell::Result<Nanoseconds> nanoseconds_since_epoch() {
  auto now = shell::precise_wall_clock();
  SHELL_RETURN_IF_FAILED(now);
  return nanoseconds_since_epoch(*now);
}

std::string to_decimal(Nanoseconds value) {
  std::string digits;
  // The body runs once even for 0, giving "0"; 120 is gathered as "021" and then reversed.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace quillmarch::export_
