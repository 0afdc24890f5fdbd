#pragma once
// UTF-8 to code points and back, with the replacement character for malformed input, as
// the WHATWG Encoding Standard's UTF-8 decoder does.

#include <string>
#include <string_view>

namespace shell::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes `bytes`; each malformed sequence becomes one U+FFFD (maximal subpart rule).
std::u32string decode(std::string_view bytes);

void append(std::string& out, char32_t code_point);
std::string encode(std::u32string_view code_points);

}  // namespace shell::utf8
