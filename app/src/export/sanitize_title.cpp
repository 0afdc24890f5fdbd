/*
 * Makes a title fit for a folder name by decoding it as UTF-8, replacing unwanted characters with
 * spaces and trimming the ends.
 */
#include "export/sanitize_title.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quillmarch::export_ {

namespace {

bool is_letter_or_digit(UChar32 c) {
  // Alphabetic also covers many vowel signs that are marks rather than letters, so scripts that
  // write vowels this way keep them.
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

bool is_kept_punctuation(UChar32 c) {
  switch (c) {
    case U' ':
    case U'(':
    case U')':
    case U'-':
    case U'.':
    case U'_':
    case U'«':
    case U'»': return true;
    default: return false;
  }
}

}  // namespace

std::string trim_display_name(std::string_view name) {
  // Space and full stop are single bytes that never occur inside a longer UTF-8 sequence.
  std::size_t begin = name.find_first_not_of(" .");
  if (begin == std::string_view::npos) return kDefaultDisplayName;
  std::size_t end = name.find_last_not_of(" .");
  // " a.b. " has its first kept byte at 1 and its last at 3, which gives the three bytes "a.b".
  return std::string(name.substr(begin, end - begin + 1));
}

std::string sanitize_title(std::string_view title) {
  std::string mapped;
  const auto* bytes = reinterpret_cast<const uint8_t*>(title.data());
  const auto length = static_cast<int32_t>(title.size());
  int32_t offset = 0;
  // U8_NEXT advances the offset by a whole sequence, so the limit counts code points, not bytes.
  for (std::size_t count = 0; offset < length && count < kTitleMaxChars; ++count) {
    UChar32 c;
    U8_NEXT(bytes, offset, length, c);  // an ill-formed sequence gives c < 0: one character
    // Replacements are not merged: "A/B: x" becomes "A B  x", with two spaces before the "x".
    if (c < 0 || !(is_letter_or_digit(c) || is_kept_punctuation(c))) c = U' ';
    char encoded[U8_MAX_LENGTH];
    int32_t size = 0;
    // This macro checks no bounds; U8_MAX_LENGTH bytes hold any code point.
    U8_APPEND_UNSAFE(encoded, size, c);
    mapped.append(encoded, static_cast<std::size_t>(size));
  }
  return trim_display_name(mapped);
}

}  // namespace quillmarch::export_
