#pragma once
// The tokenizer of address patterns: literal characters, "*", and the pattern syntax that
// the constructor string must step around.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell::url_pattern_detail {

enum class TokenType {
  open,               // {
  close,              // }
  regexp,             // (...)
  name,               // :name
  character,          // any other code point
  escaped_character,  // \x
  other_modifier,     // ? or +
  asterisk,           // *
  end,
  invalid_character,
};

struct Token {
  TokenType type;
  std::size_t index;     // position of the token's first code point in the input
  std::u32string value;  // the code points the token stands for
};

// "strict" fails on malformed syntax; "lenient" turns it into invalid_character tokens.
enum class TokenizePolicy { strict, lenient };

// The tokens of `input`, ending with an end token.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace shell::url_pattern_detail
