// A page's notification on the desktop: the text as the server gets it, the server's signals.

#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <string>

using namespace std::string_literals;

#include "core/desktop_notification.hpp"
#include "core/notification_pace.hpp"

namespace {

// The std::string constructor repeats a single char only, and pieces such as "ж" or "&amp;" take
// several.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A run of line breaks or a tab becomes one space, even with a control inside the run: "\r\x1B\n"
// gives a single space. Other controls vanish without one, so "c\x0B\x0Cd" joins to "cd". A broken
// UTF-8 sequence becomes one U+FFFD, also when two of its bytes are present.
TEST(DesktopNotification, TitleIsOneLineWithoutControls) {
  struct Case {
    std::string title;
    std::string sent;
  } cases[] = {
      {"Отчёт готов", "Отчёт готов"},
      {"a\0b"s, "ab"},
      {"a\r\nb\tc\x0B\x0C"
       "d",
       "a b cd"},
      {"a\n\n\nb", "a b"},
      {"a\r\x1B\nb", "a b"},
      {"a\u2028b\u2029c\u0085d", "a b c d"},
      {"a\x7F\u0080\u009Fb", "ab"},
      // Overrides, embeddings and isolates go; marks stay.
      {"invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"\u202A\u202B\u202C\u202Dx\u2066\u2067\u2068\u2069", "x"},
      {"\u05D0\u200E1\u200F\u061C", "\u05D0\u200E1\u200F\u061C"},
      {"a\xFF"
       "b\xE2\x82",
       "a\uFFFDb\uFFFD"},
      {"<b>&</b>", "<b>&</b>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::notification_title(c.title), c.sent) << c.title;
}

// Each kind of line break becomes "\n", with "\r\n" counted once, and blank lines stay. Of a
// terminal colour sequence only the escape character is a control, so its "[31m" remains as plain
// text.
TEST(DesktopNotification, TextKeepsItsLinesAndTabsWithoutOtherControls) {
  struct Case {
    std::string text;
    std::string sent;
  } cases[] = {
      {"a\nb\r\nc\rd\u0085e\u2028f\u2029g", "a\nb\nc\nd\ne\nf\ng"},
      {"a\n\nb", "a\n\nb"},
      {"a\tb", "a\tb"},
      {"a\0b\x1B[31mc\x0B\x7F\u009B"s, "ab[31mc"},
      {"x\u202Ey\u2067z\u200F", "xyz\u200F"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::notification_body(c.text, false), c.sent) << c.text;
}

// A title holds 200 characters and a text 500, the ellipsis included, so a longer one keeps at
// most 199 or 499. The limit counts neither bytes nor clusters: "ж" counts once, while an accent
// counts apart from its letter.
TEST(DesktopNotification, TitleAndTextAreBoundedAtWholeCharactersBeforeEscaping) {
  const std::string ellipsis = "\u2026";
  // In the accent row the title's cut at 199 would fall between "e" and its accent, so it moves
  // back to 198. The text keeps 198 + 2 + 299 = 499 and the ellipsis. In the flag row 498 + 2 + 1
  // = 501 is one too many, and a cut at 499 would split the flag, so 498 remain.
  struct Case {
    const char* what;
    std::string given;
    std::string title;
    // May be longer than the limit, since escaping follows the cut: 499 ampersands become 499
    // times "&amp;".
    std::string body;  // to a server that reads markup
  } cases[] = {
      {"at the title's limit", std::string(200, 'a'), std::string(200, 'a'), std::string(200, 'a')},
      {"at the text's limit", std::string(500, 'b'), std::string(199, 'b') + ellipsis,
       std::string(500, 'b')},
      {"one past", std::string(501, 'x'), std::string(199, 'x') + ellipsis,
       std::string(499, 'x') + ellipsis},
      {"escapes after the cut", std::string(30 << 20, '&'), std::string(199, '&') + ellipsis,
       repeated("&amp;", 499) + ellipsis},
      {"never inside a sequence", repeated("ж", 600), repeated("ж", 199) + ellipsis,
       repeated("ж", 499) + ellipsis},
      // An "e" with its accent is one character; a flag, two code points, is one too.
      {"never inside a cluster", std::string(198, 'a') + "e\u0301" + std::string(400, 'b'),
       std::string(198, 'a') + ellipsis,
       std::string(198, 'a') + "e\u0301" + std::string(299, 'b') + ellipsis},
      {"never inside a flag",
       std::string(498, 'a') + "\U0001F1FA\U0001F1E6"
                               "b",
       std::string(199, 'a') + ellipsis, std::string(498, 'a') + ellipsis},
      {"dropped characters do not count", repeated("\u202E", 1000) + std::string(200, 'a'),
       std::string(200, 'a'), std::string(200, 'a')},
      {"a long run of controls is read only so far", std::string(100 << 10, '\x01') + "late",
       ellipsis, ellipsis},
  };
  for (const auto& c : cases) {
    // Dropped characters use up none of the limit, yet the reading is bounded too: after 100 KiB
    // of controls "late" is not reached, and the ellipsis alone stands for the unread rest.
    EXPECT_EQ(shell::notification_title(c.given), c.title) << c.what;
    EXPECT_EQ(shell::notification_body(c.given, true), c.body) << c.what;
  }
}

// The cuts above find grapheme clusters with ICU's character break iterator, and without it
// would cut at code points instead. Its rules are data, which a build must carry (the Windows
// build's data library holds only the items the core reads): a build without them fails here,
// with ICU's own word for what is missing.
TEST(DesktopNotification, CharacterBreakIteratorOpensWithItsData) {
  // Must start as success, because ICU functions return at once when they are handed a failure
  // code.
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  // Compared by name so that a failure prints ICU's error name instead of a number.
  EXPECT_STREQ(u_errorName(status), "U_ZERO_ERROR");
  ubrk_close(breaks);
}

// Five pass at once, then one more for each second gone by. The sixth at 0 ms is Refused and later
// ones in the same run are RefusedAgain, so a caller can report a run once. The one shown at 1000
// ms ends that run, which is why the next refusal is a plain Refused again.
TEST(DesktopNotification, PaceShowsABurstThenOneASecondAndSaysSoOncePerRun) {
  using shell::NotificationPass;
  using std::chrono::milliseconds;
  struct Case {
    int at_ms;
    // After 58 quiet seconds only five pass, so unused seconds do not add up beyond the burst.
    NotificationPass pass;
  } cases[] = {
      {0, NotificationPass::Shown},
      {0, NotificationPass::Shown},
      {0, NotificationPass::Shown},
      {0, NotificationPass::Shown},
      {0, NotificationPass::Shown},
      {0, NotificationPass::Refused},
      {10, NotificationPass::RefusedAgain},
      {999, NotificationPass::RefusedAgain},
      {1000, NotificationPass::Shown},
      {1000, NotificationPass::Refused},
      {1500, NotificationPass::RefusedAgain},
      {2000, NotificationPass::Shown},
      // Quiet for a while, the page has its burst again.
      {60000, NotificationPass::Shown},
      {60000, NotificationPass::Shown},
      {60000, NotificationPass::Shown},
      {60000, NotificationPass::Shown},
      {60000, NotificationPass::Shown},
      {60000, NotificationPass::Refused},
  };
  shell::NotificationPace pace;
  // The times are offsets handed to pass(), so a minute of pacing is tested without waiting.
  const auto start = shell::NotificationPace::Clock::now();
  for (const auto& c : cases)
    EXPECT_EQ(pace.pass(start + milliseconds(c.at_ms)), c.pass) << c.at_ms;
}

// Only "&", "<" and ">" are replaced; quotes stay. Text that already looks escaped is escaped
// again, "&amp;" to "&amp;amp;", so the reader sees just what the page wrote. Without markup the
// text goes out as it is, since such a server would show the entities literally.
TEST(DesktopNotification, TextIsEscapedOnlyForAServerThatReadsMarkup) {
  struct Case {
    const char* text;
    bool markup;
    const char* sent;
  } cases[] = {
      {"Отчёт готов", true, "Отчёт готов"},
      {"<a href=\"https://x.example/\">жми</a>", true,
       "&lt;a href=\"https://x.example/\"&gt;жми&lt;/a&gt;"},
      {"<img src=\"file:///etc/passwd\"/>", true, "&lt;img src=\"file:///etc/passwd\"/&gt;"},
      {"a &amp; b", true, "a &amp;amp; b"},
      {"<b>a & b</b>", false, "<b>a & b</b>"},
      {"", true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::notification_body(c.text, c.markup), c.sent) << c.text << " " << c.markup;
}

// Only the exact capability "body-markup" counts. "body" and "body-hyperlinks" do not imply it,
// and an empty list means plain text.
TEST(DesktopNotification, MarkupIsReadOnlyWhenTheServerSaysSo) {
  EXPECT_TRUE(shell::server_reads_markup({"actions", "body", "body-markup"}));
  EXPECT_FALSE(shell::server_reads_markup({"actions", "body", "body-hyperlinks"}));
  EXPECT_FALSE(shell::server_reads_markup({}));
}

// Signal and action must both match, with case: "Default" is ignored, and so is "default" when it
// arrives with another signal.
TEST(DesktopNotification, OnlyTheDefaultActionActivates) {
  using shell::NotificationSignal;
  struct Case {
    const char* member;
    const char* action;
    NotificationSignal meaning;
  } cases[] = {
      {"ActionInvoked", "default", NotificationSignal::Activated},
      {"ActionInvoked", "Default", NotificationSignal::Ignored},
      {"ActionInvoked", "reply", NotificationSignal::Ignored},
      {"ActionInvoked", "", NotificationSignal::Ignored},
      {"NotificationClosed", "", NotificationSignal::Closed},
      {"ActivationToken", "", NotificationSignal::ActivationToken},
      {"NotificationReplied", "default", NotificationSignal::Ignored},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::notification_signal(c.member, c.action), c.meaning)
        << c.member << " " << c.action;
}

}  // namespace
