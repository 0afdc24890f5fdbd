// Zoom levels of Ctrl + / Ctrl - and the wheel.

#include <gtest/gtest.h>

#include "core/zoom_steps.hpp"

namespace {

// The current level need not be a step itself: 1.2 goes up to 1.25 and down to 1.1. Beyond the
// ends, 5.0 comes down to 3.0 and 0.1 goes up to 0.3.
TEST(ZoomSteps, StepsAndStopsAtTheEnds) {
  struct Case {
    double current;
    bool larger;
    double next;
  } cases[] = {
      {1.0, true, 1.1},  {1.1, true, 1.25}, {1.0, false, 0.9}, {0.9, false, 0.8},
      {3.0, true, 3.0},  {0.3, false, 0.3}, {1.2, true, 1.25}, {1.2, false, 1.1},
      {5.0, false, 3.0}, {0.1, true, 0.3},  {0.67, true, 0.8}, {1.0001, true, 1.1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(shell::next_zoom_level(c.current, c.larger), c.next)
        << c.current << (c.larger ? " +" : " -");
}

}  // namespace
