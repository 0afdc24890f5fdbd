/*
 * Rebuilds the text one code point at a time, so that well-formed sequences come out with the same
 * bytes they had.
 */
#include "core/utf8_repair.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace shell {

std::string repair_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(s, i, length, c);
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t n = 0;
    // This macro checks nothing itself; it relies on the step above having put U+FFFD in place of
    // ill-formed input.
    U8_APPEND_UNSAFE(encoded, n, c);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace shell
