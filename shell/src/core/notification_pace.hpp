#pragma once
// How many of a page's notifications go to the desktop: a burst of kNotificationBurst at once,
// then one every kNotificationInterval (a page that loops on `new Notification` would otherwise
// fill the desktop). Past that, a notification is refused; the first refusal of a run says so,
// the rest of the run is quiet, so that a loop never floods the error stream either.

#include <chrono>

namespace shell {

inline constexpr int kNotificationBurst = 5;
inline constexpr std::chrono::milliseconds kNotificationInterval{1000};

// The error stream's words for a run of refusals.
inline constexpr const char* kNotificationsTooFast =
    "the page sends notifications faster than the desktop is given them (5 at once, then one a "
    "second); those past that are closed without being shown until it slows down";

enum class NotificationPass {
  Shown,         // goes to the desktop
  Refused,       // the first refusal since the last one shown: say it
  RefusedAgain,  // refused without a word
};

class NotificationPace {
 public:
  using Clock = std::chrono::steady_clock;

  // The decision for a notification the page shows at `now` (which never goes back).
  NotificationPass pass(Clock::time_point now);

 private:
  // When the desktop would have caught up with what was shown at one per interval.
  Clock::time_point caught_up_{};
  bool refusing_ = false;
};

}  // namespace shell
