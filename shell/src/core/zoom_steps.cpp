/*
 * Picks the neighbouring zoom level by scanning a table that must stay in ascending order.
 */
#include "core/zoom_steps.hpp"

#include <array>

namespace shell {

namespace {

constexpr std::array<double, 13> kLevels = {0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                            1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Absorbs rounding: from 1.0999, a larger step goes to 1.25 instead of barely moving to 1.1.
constexpr double kSame = 0.001;  // levels this close are one level

}  // namespace

double next_zoom_level(double current, bool larger) {
  if (larger) {
    for (double level : kLevels)
      if (level > current + kSame) return level;
    // A zoom already beyond the table, such as 4.0, stays put rather than shrinking.
    return kLevels.back() > current ? kLevels.back() : current;
  }
  for (auto it = kLevels.rbegin(); it != kLevels.rend(); ++it)
    if (*it < current - kSame) return *it;
  return kLevels.front() < current ? kLevels.front() : current;
}

}  // namespace shell
