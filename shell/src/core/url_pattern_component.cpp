/*
 * Turns the pattern text of one component into literal runs separated by wildcards, and matches
 * values against those runs. compile_component has parse_parts tokenize the text, refuse syntax
 * beyond literals and "*", and canonicalise the literals; the resulting parts are then both
 * written back as normalised text and folded into runs. Matching is a plain comparison of bytes,
 * so it relies on the literals already having the form that a parsed address gives them.
 */
#include "core/url_pattern_component.hpp"

#include <array>

#include "core/url_pattern_tokenizer.hpp"
#include "core/utf8.hpp"

namespace shell::url_pattern_detail {

namespace {

struct Part {
  bool wildcard = false;
  std::string value;   // fixed text, canonical
  std::string prefix;  // a wildcard's leading separator, canonical
};

// The separator a wildcard takes as its own prefix: "/" in paths, nothing elsewhere.
std::u32string_view prefix_code_point(Canonicalizer canonicalizer) {
  return canonicalizer == Canonicalizer::pathname ? U"/" : U"";
}

// Puts a backslash before each character the pattern syntax reserves, so "a+b" becomes "a\+b" and
// reads back as literal text. Working byte by byte is enough: no byte of a multi-byte UTF-8
// sequence equals one of these ASCII characters.
std::string escape_pattern_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\': out.push_back('\\'); break;
      default: break;
    }
    out.push_back(c);
  }
  return out;
}

Error unsupported(std::string_view pattern) {
  return fail("\"" + std::string(pattern) +
              "\" uses pattern syntax other than literal text and \"*\", which is not supported");
}

// Gathers literal characters in pending until a wildcard or the end, so that a whole run is
// canonicalised in one go. The result holds fixed and wildcard parts in pattern order.
Result<std::vector<Part>> parse_parts(std::string_view pattern, Canonicalizer canonicalizer) {
  auto tokenized = tokenize(utf8::decode(pattern), TokenizePolicy::strict);
  if (!tokenized) return fail("\"" + std::string(pattern) + "\": " + tokenized.error());
  const std::vector<Token>& tokens = tokenized.value();

  std::vector<Part> parts;
  std::u32string pending;
  const auto flush_pending = [&]() -> Result<void> {
    if (pending.empty()) return success();
    auto encoded = canonicalize(canonicalizer, utf8::encode(pending));
    SHELL_RETURN_IF_FAILED(encoded);
    pending.clear();
    parts.push_back(Part{false, std::move(encoded).value(), {}});
    return success();
  };

  std::size_t i = 0;
  while (i < tokens.size()) {
    // A character is held back for one step, since it may turn out to be the separator of a "*"
    // right after it. Reading the next token is in range because the list closes with an end
    // token, which is not a character.
    const Token* char_token = tokens[i].type == TokenType::character ? &tokens[i++] : nullptr;
    const Token& token = tokens[i];
    switch (token.type) {
      case TokenType::name:
      case TokenType::regexp:
      case TokenType::open:
      case TokenType::close: return unsupported(pattern);
      default: break;
    }
    if (token.type == TokenType::asterisk) {
      ++i;
      std::u32string prefix = char_token ? char_token->value : std::u32string();
      if (!prefix.empty() && prefix != prefix_code_point(canonicalizer)) {
        pending += prefix;
        prefix.clear();
      }
      if (auto flushed = flush_pending(); !flushed) return std::move(flushed).take_error();
      // Refuses "**" and "*?", where the second sign modifies the wildcard. The index was already
      // moved past the "*", and at worst it is at the end token.
      if (tokens[i].type == TokenType::other_modifier || tokens[i].type == TokenType::asterisk) {
        return unsupported(pattern);
      }
      Part part{true, {}, {}};
      if (!prefix.empty()) {
        auto encoded = canonicalize(canonicalizer, utf8::encode(prefix));
        SHELL_RETURN_IF_FAILED(encoded);
        part.prefix = std::move(encoded).value();
      }
      parts.push_back(std::move(part));
      continue;
    }
    if (char_token != nullptr) {
      // Only the held character is consumed; the token after it is looked at again in the next
      // round.
      pending += char_token->value;
      continue;
    }
    if (token.type == TokenType::escaped_character) {
      pending += token.value;
      ++i;
      continue;
    }
    // What can arrive here is the end token or a modifier such as the "?" in "a?". The last
    // literal run is flushed before either is dealt with.
    if (auto flushed = flush_pending(); !flushed) return std::move(flushed).take_error();
    if (token.type != TokenType::end) {
      return fail("\"" + std::string(pattern) + "\" has a modifier that follows no group");
    }
    break;
  }
  return parts;
}

std::string generate_pattern_string(const std::vector<Part>& parts, Canonicalizer canonicalizer) {
  const std::string separator = utf8::encode(prefix_code_point(canonicalizer));
  std::string out;
  const Part* previous = nullptr;
  for (const Part& part : parts) {
    if (!part.wildcard) {
      out += escape_pattern_string(part.value);
    } else {
      // A wildcard right after a literal separator is braced so that it reads back alike.
      const bool needs_grouping =
          part.prefix.empty() && previous != nullptr && !previous->wildcard && !separator.empty() &&
          !previous->value.empty() && previous->value.back() == separator.front();
      if (needs_grouping) out.push_back('{');
      out += escape_pattern_string(part.prefix);
      const bool plain =
          previous == nullptr || !previous->wildcard || needs_grouping || !part.prefix.empty();
      out += plain ? "*" : "(.*)";
      if (needs_grouping) out.push_back('}');
    }
    previous = &part;
  }
  return out;
}

}  // namespace

Result<CompiledComponent> compile_component(std::string_view pattern, Canonicalizer canonicalizer) {
  auto parts = parse_parts(pattern, canonicalizer);
  SHELL_RETURN_IF_FAILED(parts);
  CompiledComponent component;
  component.pattern = generate_pattern_string(parts.value(), canonicalizer);
  component.runs.emplace_back();
  for (const Part& part : parts.value()) {
    if (part.wildcard) {
      component.runs.back() += part.prefix;
      component.runs.emplace_back();
    } else {
      component.runs.back() += part.value;
    }
  }
  return component;
}

bool CompiledComponent::matches(std::string_view value) const {
  if (runs.size() == 1) return value == runs.front();
  const std::string& first = runs.front();
  const std::string& last = runs.back();
  // Keeps the first and last run from sharing characters: "ab*bc" must not match "abc", which has
  // 3 characters where the runs need 4. It also keeps the substr offsets below in range.
  if (value.size() < first.size() + last.size()) return false;
  if (value.substr(0, first.size()) != first) return false;
  if (value.substr(value.size() - last.size()) != last) return false;
  // The runs in between, each as early as it can be: enough for wildcards that match
  // any text.
  std::string_view middle = value.substr(first.size(), value.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    const std::size_t at = middle.find(runs[i]);
    if (at == std::string_view::npos) return false;
    // Cutting off what was found keeps the runs in order and apart. With "a*b*c" and "axbyc", the
    // middle "xby" loses "xb" and "y" is left to the last wildcard.
    middle.remove_prefix(at + runs[i].size());
  }
  return true;
}

// One matching scheme is enough, so a protocol with wildcards such as "http*" or "*" counts as
// special too.
bool CompiledComponent::matches_a_special_scheme() const {
  static constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp",   "file", "http",
                                                                      "https", "ws",   "wss"};
  for (std::string_view scheme : kSpecialSchemes) {
    if (matches(scheme)) return true;
  }
  return false;
}

}  // namespace shell::url_pattern_detail
