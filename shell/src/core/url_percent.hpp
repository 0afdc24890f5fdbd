#pragma once
// Percent-encode sets and percent-encoding of web addresses.

#include <string>
#include <string_view>

#include "shell/core/hex_digit.hpp"

namespace shell::url_detail {

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
inline char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }
std::string ascii_lowercase(std::string_view text);

bool in_encode_set(char32_t c, EncodeSet set);

// Appends `c` itself, or its UTF-8 bytes percent-encoded when it is in `set`.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);
std::string percent_encode(std::u32string_view text, EncodeSet set);
std::string percent_encode(std::string_view utf8_text, EncodeSet set);

// "%" and two hex digits become the byte; anything else stays as it is.
std::string percent_decode(std::string_view bytes);

}  // namespace shell::url_detail
