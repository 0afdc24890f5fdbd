// Decoding a call's arguments from their JSON text.
//
// The text is walked member by member. Byte arrays, which carry report files of up to a
// quarter of a megabyte, are read by a tight loop straight from the text. Strings go through
// nlohmann (escapes, UTF-8 checks). Every other value is only bounded (its nesting depth
// counted without recursion) and then checked with nlohmann's validator, so that nothing
// deeper than kMaxArgsDepth ever reaches a parser.

#include <nlohmann/json.hpp>

#include "shell/core/commands.hpp"

namespace shell {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Problem { None, NotJson, TooDeep };

class Decoder {
 public:
  explicit Decoder(std::string_view text) : t_(text) {}

  std::size_t pos() const { return p_; }
  bool at_end() const { return p_ >= t_.size(); }
  char peek() const { return at_end() ? '\0' : t_[p_]; }
  void advance() { ++p_; }
  void skip_space() {
    while (p_ < t_.size() && is_space(t_[p_])) ++p_;
  }

  // Past the string that starts at the current '"'; false when it is not closed.
  bool skip_string() {
    for (++p_; p_ < t_.size(); ++p_) {
      if (t_[p_] == '\\') ++p_;
      else if (t_[p_] == '"') return ++p_, true;
    }
    return false;
  }

  // Past the value that starts here, counting brackets rather than recursing; the text
  // passed over is checked afterwards by `valid`.
  Problem skip_value() {
    const char c = peek();
    if (c == '"') return skip_string() ? Problem::None : Problem::NotJson;
    if (c == '{' || c == '[') {
      int depth = 0;
      while (p_ < t_.size()) {
        const char d = t_[p_];
        if (d == '"') {
          if (!skip_string()) return Problem::NotJson;
          continue;
        }
        if (d == '{' || d == '[') {
          if (++depth > kMaxArgsDepth) return Problem::TooDeep;
        } else if (d == '}' || d == ']') {
          if (--depth == 0) return ++p_, Problem::None;
        }
        ++p_;
      }
      return Problem::NotJson;
    }
    const std::size_t start = p_;
    while (p_ < t_.size() && !is_space(t_[p_]) && t_[p_] != ',' && t_[p_] != '}' && t_[p_] != ']')
      ++p_;
    return p_ > start ? Problem::None : Problem::NotJson;
  }

  std::string_view since(std::size_t start) const { return t_.substr(start, p_ - start); }
  void rewind(std::size_t to) { p_ = to; }

  // Reads an array of whole numbers 0..255 starting at '['. On a bad item, leaves the
  // position at its start and sets `bad_item` to its index; on a broken array, sets it to
  // kBrokenArray.
  static constexpr std::size_t kBrokenArray = static_cast<std::size_t>(-1);
  bool bytes(std::vector<std::uint8_t>& out, std::size_t& bad_item) {
    const char* const s = t_.data();
    const std::size_t n = t_.size();
    std::size_t i = p_ + 1;
    while (i < n && is_space(s[i])) ++i;
    if (i < n && s[i] == ']') {
      p_ = i + 1;
      out.clear();
      return true;
    }
    // Each item takes at least two characters ("0,"), which bounds the count from above.
    // Only locals in the loops, so that the byte stores cannot make the compiler reload them.
    out.resize((n - i) / 2 + 1);
    std::uint8_t* const dst = out.data();
    std::size_t count = 0;
    for (;;) {
      // The usual form, as JSON.stringify writes it: one to three digits and a comma, with
      // four characters known to be there so that no bounds check is needed per character.
      while (i + 4 <= n) {
        const unsigned d0 = unsigned(s[i]) - '0', d1 = unsigned(s[i + 1]) - '0';
        unsigned value, width;
        if (d0 > 9 || (d0 == 0 && d1 <= 9)) break;
        if (d1 > 9) {
          value = d0, width = 1;
        } else {
          const unsigned d2 = unsigned(s[i + 2]) - '0';
          if (d2 > 9) {
            value = d0 * 10 + d1, width = 2;
          } else {
            value = d0 * 100 + d1 * 10 + d2, width = 3;
            if (value > 255 || unsigned(s[i + 3]) - '0' <= 9) break;
          }
        }
        const char next = s[i + width];
        if (next == ',') {
          dst[count++] = static_cast<std::uint8_t>(value);
          i += width + 1;
        } else if (next == ']') {
          dst[count++] = static_cast<std::uint8_t>(value);
          p_ = i + width + 1;
          out.resize(count);
          return true;
        } else {
          break;  // white space, or something that is not a byte
        }
      }

      // Any other form, one item at a time.
      while (i < n && is_space(s[i])) ++i;
      const std::size_t item_start = i;
      unsigned value = 0;
      std::size_t digits = 0;
      while (i < n && digits < 4 && is_digit(s[i])) {
        value = value * 10 + unsigned(s[i] - '0');
        ++i;
        ++digits;
      }
      const bool plain = digits > 0 && value <= 255 && (digits == 1 || s[item_start] != '0') &&
                         i < n && (s[i] == ',' || s[i] == ']' || is_space(s[i]));
      if (!plain) {
        p_ = item_start;
        bad_item = count;
        return false;
      }
      dst[count++] = static_cast<std::uint8_t>(value);
      while (i < n && is_space(s[i])) ++i;
      if (i < n && s[i] == ',') {
        ++i;
        while (i < n && is_space(s[i])) ++i;
        continue;
      }
      if (i < n && s[i] == ']') {
        p_ = i + 1;
        out.resize(count);
        return true;
      }
      bad_item = kBrokenArray;
      return false;
    }
  }

 private:
  std::string_view t_;
  std::size_t p_ = 0;
};

// nlohmann takes a NUL byte for the end of its input and would accept "true\0junk"; a raw NUL
// is never part of JSON text, inside a string or out.
bool valid(std::string_view text) {
  return text.find('\0') == std::string_view::npos && nlohmann::json::accept(text);
}

// A JSON string token decoded, or nothing when it is not valid JSON.
std::optional<std::string> decode_string(std::string_view token) {
  if (token.find('\\') == std::string_view::npos) {
    // No escapes: only the UTF-8 and control-character checks remain, done by the validator.
    if (!valid(token)) return std::nullopt;
    return std::string(token.substr(1, token.size() - 2));
  }
  auto v = nlohmann::json::parse(token, nullptr, /*allow_exceptions=*/false);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

}  // namespace

const char* arg_type_requirement(ArgType type) {
  switch (type) {
    case ArgType::String: return "must be a string";
    case ArgType::Boolean: return "must be true or false";
    case ArgType::Bytes: return "must be an array of whole numbers from 0 to 255";
  }
  return "";
}

Result<CommandArgs> decode_args(std::string_view command, const std::vector<ArgDecl>& decls,
                                std::string_view json) {
  auto refuse = [&](const std::string& why) {
    return fail("invalid args for command " + std::string(command) + ": " + why);
  };
  auto not_json = [&] { return refuse("the arguments are not valid JSON"); };
  auto too_deep = [&] {
    return refuse("the arguments are nested more than " + std::to_string(kMaxArgsDepth) +
                  " levels deep");
  };
  auto wrong_type = [&](const ArgDecl& decl) {
    return refuse("key `" + decl.key + "` " + arg_type_requirement(decl.type));
  };

  Decoder d(json);
  d.skip_space();
  if (d.peek() != '{') {
    if (d.at_end()) return not_json();
    const std::size_t start = d.pos();
    const Problem problem = d.skip_value();
    if (problem == Problem::TooDeep) return too_deep();
    const std::string_view value = d.since(start);
    d.skip_space();
    if (problem == Problem::None && d.at_end() && valid(value))
      return refuse("the arguments must be a JSON object");
    return not_json();
  }

  CommandArgs args;
  std::vector<bool> present(decls.size(), false);
  d.advance();
  d.skip_space();
  if (d.peek() == '}') {
    d.advance();
  } else {
    for (;;) {
      if (d.peek() != '"') return not_json();
      const std::size_t key_start = d.pos();
      if (!d.skip_string()) return not_json();
      auto key = decode_string(d.since(key_start));
      if (!key) return not_json();
      d.skip_space();
      if (d.peek() != ':') return not_json();
      d.advance();
      d.skip_space();

      std::size_t index = 0;
      while (index < decls.size() && decls[index].key != *key) ++index;
      const ArgDecl* decl = index < decls.size() ? &decls[index] : nullptr;

      const std::size_t value_start = d.pos();
      bool taken = false;
      if (decl && decl->type == ArgType::Bytes && d.peek() == '[') {
        std::vector<std::uint8_t> bytes;
        std::size_t bad_item = 0;
        if (d.bytes(bytes, bad_item)) {
          args.set(decl->key, std::move(bytes));
          taken = true;
        } else if (bad_item == Decoder::kBrokenArray) {
          return not_json();
        } else {
          // Tell a value of another kind from text that is not JSON at all.
          const std::size_t item_start = d.pos();
          const Problem problem = d.skip_value();
          if (problem == Problem::TooDeep) return too_deep();
          if (problem != Problem::None || !valid(d.since(item_start))) return not_json();
          d.skip_space();
          if (d.peek() != ',' && d.peek() != ']') return not_json();
          return refuse("key `" + decl->key + "` item " + std::to_string(bad_item) +
                        " must be a whole number from 0 to 255");
        }
      } else if (decl && decl->type == ArgType::String && d.peek() == '"') {
        if (!d.skip_string()) return not_json();
        auto text = decode_string(d.since(value_start));
        if (!text) return not_json();
        args.set(decl->key, std::move(*text));
        taken = true;
      }
      if (!taken) {
        const Problem problem = d.skip_value();
        if (problem == Problem::TooDeep) return too_deep();
        const std::string_view value = d.since(value_start);
        if (problem != Problem::None || !valid(value)) return not_json();
        if (decl) {
          if (decl->type != ArgType::Boolean || (value != "true" && value != "false"))
            return wrong_type(*decl);
          args.set(decl->key, value == "true");
        }
      }
      if (decl) present[index] = true;

      d.skip_space();
      if (d.peek() == ',') {
        d.advance();
        d.skip_space();
        continue;
      }
      if (d.peek() == '}') {
        d.advance();
        break;
      }
      return not_json();
    }
  }
  d.skip_space();
  if (!d.at_end()) return not_json();

  for (std::size_t i = 0; i < decls.size(); ++i)
    if (!present[i]) return refuse("missing key `" + decls[i].key + "`");
  return args;
}

}  // namespace shell
