/*
 * Escapes code points as ASCII text and turns escapes back into bytes. Both percent_encode forms
 * pass each code point to append_percent_encoded, which asks in_encode_set whether it may stand
 * unescaped; the UTF-8 form decodes its text first. No state is kept between calls.
 */
#include "core/url_percent.hpp"

#include "core/utf8.hpp"

namespace shell::url_detail {

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  return out;
}

bool in_encode_set(char32_t c, EncodeSet set) {
  // Tested before the sets, so whatever passes unescaped is printable ASCII;
  // append_percent_encoded relies on this when it narrows the code point to one char.
  if (c <= 0x1F || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control: return false;
    case EncodeSet::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    // The larger sets build on query: a character added there is also escaped by special_query,
    // path, userinfo and component, but not by fragment.
    case EncodeSet::special_query: return in_encode_set(c, EncodeSet::query) || c == '\'';
    case EncodeSet::path:
      return in_encode_set(c, EncodeSet::query) || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}';
    case EncodeSet::userinfo:
      return in_encode_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' ||
             c == '@' || (c >= '[' && c <= ']') || c == '|';
    // The range '$' to '&' takes in '%', so this set escapes the percent sign itself; the others
    // leave existing escapes as they are.
    case EncodeSet::component:
      return in_encode_set(c, EncodeSet::userinfo) || (c >= '$' && c <= '&') || c == '+' ||
             c == ',';
  }
  return true;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  utf8::append(bytes, c);
  // Each UTF-8 byte gets its own escape: U+00E9 is the bytes C3 A9 and becomes "%C3%A9".
  for (unsigned char byte : bytes) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
}

std::string percent_encode(std::u32string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_percent_encoded(out, c, set);
  return out;
}

std::string percent_encode(std::string_view utf8_text, EncodeSet set) {
  return percent_encode(utf8::decode(utf8_text), set);
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Both digits must lie inside the input, so a final "%4" is copied as it stands. Decoded
    // output is not scanned again: "%2541" becomes "%41", not "A".
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int high = hex_digit_value(static_cast<unsigned char>(bytes[i + 1]));
      const int low = hex_digit_value(static_cast<unsigned char>(bytes[i + 2]));
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace shell::url_detail
