#include "core/desktop_notification.hpp"

#include <algorithm>

namespace shell {

std::string notification_body(std::string_view text, bool server_reads_markup) {
  if (!server_reads_markup) return std::string(text);
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

bool server_reads_markup(const std::vector<std::string>& capabilities) {
  return std::find(capabilities.begin(), capabilities.end(), "body-markup") != capabilities.end();
}

NotificationSignal notification_signal(std::string_view member, std::string_view action) {
  if (member == "ActionInvoked")
    return action == kDefaultNotificationAction ? NotificationSignal::Activated
                                                : NotificationSignal::Ignored;
  if (member == "NotificationClosed") return NotificationSignal::Closed;
  if (member == "ActivationToken") return NotificationSignal::ActivationToken;
  return NotificationSignal::Ignored;
}

}  // namespace shell
