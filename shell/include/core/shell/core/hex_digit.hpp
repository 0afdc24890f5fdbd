#pragma once
// Hexadecimal digits: 0 to 9, a to f, A to F.

namespace shell {

// The digit's value (0 to 15), or -1 when `c` is no hexadecimal digit.
constexpr int hex_digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  return -1;
}

constexpr bool is_hex_digit(char32_t c) { return hex_digit_value(c) >= 0; }

}  // namespace shell
