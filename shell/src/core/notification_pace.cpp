/*
 * Keeps one time point that each notification shown pushes an interval further and refusals leave
 * alone.
 */
#include "core/notification_pace.hpp"

#include <algorithm>

namespace shell {

NotificationPass NotificationPace::pass(Clock::time_point now) {
  const Clock::time_point from = std::max(caught_up_, now);
  // Of six at one instant, the sixth is 5000 ms ahead, over 4000.
  if (from - now > (kNotificationBurst - 1) * kNotificationInterval) {
    const bool first = !refusing_;
    refusing_ = true;
    return first ? NotificationPass::Refused : NotificationPass::RefusedAgain;
  }
  caught_up_ = from + kNotificationInterval;
  refusing_ = false;
  return NotificationPass::Shown;
}

}  // namespace shell
