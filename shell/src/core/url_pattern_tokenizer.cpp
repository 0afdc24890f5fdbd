/*
 * Breaks pattern text into tokens, and closes the list with an end token that has an empty value.
 * In the main loop index_ marks the start of the current token and next_index_ the code point to
 * read next; add_token records the token at index_ and moves index_ on. Names and regexp groups
 * scan ahead in methods of their own. Malformed syntax goes through tokenizing_error, where the
 * policy decides between failing and carrying on with an invalid_character token.
 */
#include "core/url_pattern_tokenizer.hpp"

#include <unicode/uchar.h>

namespace shell::url_pattern_detail {

// Digits are accepted only after the first position, so ":8080" is not a name while ":a1" is.
bool is_valid_name_code_point(char32_t c, bool first) {
  const auto cp = static_cast<UChar32>(c);
  if (c == '$' || c == '_') return true;
  if (first) return u_hasBinaryProperty(cp, UCHAR_ID_START);
  return c == 0x200C || c == 0x200D || u_hasBinaryProperty(cp, UCHAR_ID_CONTINUE);
}

namespace {

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next_code_point(index_);
      if (code_point_ == '*') {
        add_token_with_default_position_and_length(TokenType::asterisk);
        continue;
      }
      if (code_point_ == '+' || code_point_ == '?') {
        add_token_with_default_position_and_length(TokenType::other_modifier);
        continue;
      }
      if (code_point_ == '\\') {
        // A backslash at the very end has nothing to escape, and reading on would go past the
        // input.
        if (index_ == input_.size() - 1) {
          if (!tokenizing_error(next_index_, index_)) return failure();
          continue;
        }
        // The value leaves out the backslash but the token's position is still that of the
        // backslash. For "\*" the value is "*" at position 0, so text cut from the input by
        // position keeps the escape.
        const std::size_t escaped_index = next_index_;
        get_next_code_point();
        add_token_with_default_length(TokenType::escaped_character, next_index_, escaped_index);
        continue;
      }
      if (code_point_ == '{') {
        add_token_with_default_position_and_length(TokenType::open);
        continue;
      }
      if (code_point_ == '}') {
        add_token_with_default_position_and_length(TokenType::close);
        continue;
      }
      if (code_point_ == ':') {
        if (!name()) return failure();
        continue;
      }
      if (code_point_ == '(') {
        if (!regexp()) return failure();
        continue;
      }
      add_token_with_default_position_and_length(TokenType::character);
    }
    // Readers of the list look at the token after the current one and rely on this entry being
    // there, even for empty input.
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  static Error failure() { return fail("the pattern syntax is malformed"); }

  void get_next_code_point() {
    code_point_ = input_[next_index_];
    ++next_index_;
  }
  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    // The token takes its position from index_ before index_ moves on; the value may start later,
    // as it does for names and escapes.
    tokens_.push_back(
        Token{type, index_, std::u32string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // False when the policy makes the error fatal.
  [[nodiscard]] bool tokenizing_error(std::size_t next_position, std::size_t value_position) {
    // Under the strict policy the caller must give up. Under the lenient one, the stretch from
    // value_position to next_position becomes a token and scanning resumes behind it.
    if (policy_ == TokenizePolicy::strict) return false;
    add_token_with_default_length(TokenType::invalid_character, next_position, value_position);
    return true;
  }

  [[nodiscard]] bool name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      // The character that ends the name is not consumed: name_position still points at it, and
      // the main loop seeks there again. ":id/x" gives the name "id" and goes on at "/".
      if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
      name_position = next_index_;
    }
    // Nothing usable followed the ":", so the error covers the ":" alone and resumes right after
    // it.
    if (name_position <= name_start) return tokenizing_error(name_start, index_);
    add_token_with_default_length(TokenType::name, name_position, name_start);
    return true;
  }

  // Scans to the ")" that balances the opening "(", counting nested groups in depth. On error only
  // the "(" is taken, and what follows it is tokenized afresh.
  [[nodiscard]] bool regexp() {
    int depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    bool error = false;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point_ > 0x7F || (regexp_position == regexp_start && code_point_ == '?')) {
        error = true;
        break;
      }
      if (code_point_ == '\\') {
        if (regexp_position == input_.size() - 1) {
          error = true;
          break;
        }
        // The escaped character is read here so that "\)" does not close the group and "\(" does
        // not open one.
        get_next_code_point();
        if (code_point_ > 0x7F) {
          error = true;
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == ')') {
        if (--depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == '(') {
        ++depth;
        // The check keeps the read of the next character within the input.
        if (regexp_position == input_.size() - 1) {
          error = true;
          break;
        }
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        // A nested group must start with "(?", so "(a(?:b))" passes and "(a(b))" is an error.
        if (code_point_ != '?') {
          error = true;
          break;
        }
        // Steps back so that the "?" is read again by the loop as an ordinary character.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    // The depth is tested before the length, so the subtraction happens only once a closing ")"
    // was passed and cannot wrap around. For "()" it is 2 - 1 - 1 = 0, an empty expression, which
    // is refused.
    if (error || depth != 0 || regexp_position - regexp_start - 1 == 0) {
      return tokenizing_error(regexp_start, index_);
    }
    // The value leaves out both parentheses: "(ab)" starts at 1 and ends at 4, which gives length
    // 2.
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_position - regexp_start - 1);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace shell::url_pattern_detail
