#include "core/desktop_notification.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/utf8.hpp"

namespace shell {

namespace {

// Only this much of what the page gave is read: far more than any bound below needs, so that
// a page's 150 MiB costs no more than its first bytes.
constexpr std::size_t kReadBytes = 64 * 1024;
constexpr char32_t kEllipsis = 0x2026;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_bidi_control(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_line_break(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The first kReadBytes of `text`, ended at a whole UTF-8 sequence; `more` says whether any
// was left out.
std::u32string read_start(std::string_view text, bool& more) {
  more = text.size() > kReadBytes;
  if (!more) return utf8::decode(text);
  std::size_t end = kReadBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
    --end;
  return utf8::decode(text.substr(0, end));
}

// The title's characters: one line, no controls.
std::u32string title_characters(std::u32string_view text) {
  std::u32string kept;
  bool in_break = false;
  for (char32_t c : text) {
    if (is_line_break(c) || c == '\t') {
      if (!in_break) kept.push_back(' ');
      in_break = true;
    } else if (!(is_control(c) || is_bidi_control(c))) {
      kept.push_back(c);
      in_break = false;
    }
  }
  return kept;
}

// The text's characters: its lines as LF, its tabs, no other controls.
std::u32string text_characters(std::u32string_view text) {
  std::u32string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (is_line_break(c)) {
      kept.push_back('\n');
    } else if (c == '\t' || !(is_control(c) || is_bidi_control(c))) {
      kept.push_back(c);
    }
  }
  return kept;
}

struct BreakIteratorClose {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextClose {
  void operator()(UText* text) const { utext_close(text); }
};

// The largest grapheme cluster boundary of `text` at or before byte `offset`, or `offset`
// itself when the first cluster already reaches past it.
std::size_t cluster_boundary(const std::string& text, std::size_t offset) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, TextClose> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  std::unique_ptr<UBreakIterator, BreakIteratorClose> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  if (U_FAILURE(status)) return offset;
  ubrk_setUText(breaks.get(), utext.get(), &status);
  if (U_FAILURE(status)) return offset;
  const auto at = static_cast<int32_t>(offset);
  const int32_t boundary =
      ubrk_isBoundary(breaks.get(), at) ? at : ubrk_preceding(breaks.get(), at);
  return boundary > 0 ? static_cast<std::size_t>(boundary) : offset;
}

// `characters` as UTF-8, bounded to `limit` code points, the last of them "…" when cut.
std::string bounded(std::u32string characters, bool more, std::size_t limit) {
  if (!more && characters.size() <= limit) return utf8::encode(characters);
  // One character past the cut stays in view, as it decides whether the cut is a boundary.
  characters.resize(std::min(characters.size(), limit));
  std::string text = utf8::encode(characters);
  const std::size_t cut =
      characters.size() == limit
          ? utf8::encode(std::u32string_view(characters).substr(0, limit - 1)).size()
          : text.size();
  text.resize(cluster_boundary(text, cut));
  utf8::append(text, kEllipsis);
  return text;
}

std::string escape_markup(std::string_view text) {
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

}  // namespace

std::string notification_title(std::string_view title) {
  bool more = false;
  std::u32string characters = title_characters(read_start(title, more));
  return bounded(std::move(characters), more, kNotificationTitleLimit);
}

std::string notification_body(std::string_view text, bool server_reads_markup) {
  bool more = false;
  std::u32string characters = text_characters(read_start(text, more));
  std::string body = bounded(std::move(characters), more, kNotificationTextLimit);
  return server_reads_markup ? escape_markup(body) : body;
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
