#pragma once
// What a page's notification becomes on the desktop's notification server
// (org.freedesktop.Notifications), and what the window makes of the server's signals.
//
// The program's name and icon are the program's own; the page chooses only the title and the
// text, and those are made fit for a desktop before anything is sent:
// - Both are valid UTF-8 (each malformed sequence one U+FFFD) and bounded: the title to
//   kNotificationTitleLimit characters, the text to kNotificationTextLimit (code points, with
//   the "…" that ends a cut one), cut at whole characters (grapheme clusters where one fits).
//   So a Notify call stays a few KiB, escaping included, whatever the page sends.
// - The title is one line: line breaks and tabs (each run of them) become one space; other
//   control characters (C0, DEL, C1) are dropped.
// - The text keeps its lines (CR LF, CR, NEL, U+2028 and U+2029 become LF) and its tabs; other
//   control characters are dropped.
// - In both, the bidirectional embeddings, overrides and isolates (U+202A..U+202E,
//   U+2066..U+2069), which could make text read as other text and leak their direction into
//   what the desktop shows beside it, are dropped. The marks (U+200E, U+200F, U+061C) stay:
//   they move no strong character, and right-to-left text needs them.
// A server that reads markup in the text (capability "body-markup": links, pictures of local
// files on some desktops) gets the page's text escaped, after the bound, so that it shows as
// written.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::size_t kNotificationTitleLimit = 200;
inline constexpr std::size_t kNotificationTextLimit = 500;

// The action key a server invokes when the notification itself is clicked.
inline constexpr std::string_view kDefaultNotificationAction = "default";

// The page's title as the server is to get it.
std::string notification_title(std::string_view title);

// The page's text as the server is to get it: `&`, `<` and `>` escaped when the server reads
// markup.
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
