#pragma once
// What a page's notification becomes on the desktop's notification server
// (org.freedesktop.Notifications), and what the window makes of the server's signals.
//
// The program's name and icon are the program's own; the page chooses only the title and the
// text. A server that reads markup in the text (capability "body-markup": links, pictures of
// local files on some desktops) gets the page's text escaped, so that it shows as written.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The action key a server invokes when the notification itself is clicked.
inline constexpr std::string_view kDefaultNotificationAction = "default";

// The page's text as the server is to get it: `&`, `<` and `>` escaped when the server reads
// markup, unchanged otherwise.
std::string notification_body(std::string_view text, bool server_reads_markup);

// Whether the capabilities GetCapabilities answered include "body-markup".
bool server_reads_markup(const std::vector<std::string>& capabilities);

enum class NotificationSignal {
  Ignored,          // anything else: another action, a signal the window does not use
  Activated,        // ActionInvoked with the default action: bring the window forward
  Closed,           // NotificationClosed: the server no longer shows it
  ActivationToken,  // ActivationToken: the token to bring the window forward with
};

// The meaning of a signal `member` of the server's interface; `action` is the action key of
// ActionInvoked (ignored otherwise).
NotificationSignal notification_signal(std::string_view member, std::string_view action);

}  // namespace shell
