/*
 * Splits a constructor string into the pattern text of its components without compiling them for
 * the result. The input is tokenized leniently, then ConstructorStringParser walks the tokens,
 * looking for the delimiter that ends the current state. Where the meaning of a stretch is known
 * only further on, as with a protocol or user information, it scans ahead and then rewinds to read
 * the stretch again in the right state. Component text is cut from the decoded input by token
 * positions, so escapes and braces survive for the later compile step.
 */
#include "core/url_pattern_init.hpp"

#include <vector>

#include "core/url_pattern_component.hpp"
#include "core/url_pattern_tokenizer.hpp"
#include "core/utf8.hpp"

namespace shell::url_pattern_detail {

namespace {

// init and authority are scanning states that store no text: init looks for a protocol's ":",
// authority for an "@". Both are left by rewinding to the start of the stretch.
enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  // One token is handled per round. token_increment_ starts at 1, and change_state and rewind set
  // it to 0, because they have already placed the index on the token that the new state must see
  // first.
  Result<PatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        if (state_ == State::init) {
          // No protocol: a relative pattern, which starts with the path, query or fragment.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          // No "@": the whole authority is the host.
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      // Tokens inside braces are passed over, so a ":" or "/" in a group does not end a component.
      // The end token is tested earlier, so a brace left open cannot carry the loop past the list.
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (auto result = step(); !result) return std::move(result).take_error();
      token_index_ += token_increment_;
    }
    // A host without a port means no port at all, not any port, which an unset field would come to
    // mean.
    if (result_.hostname && !result_.port) result_.port = std::string();
    return std::move(result_);
  }

 private:
  Result<void> step() {
    switch (state_) {
      case State::init:
        // The ":" shows that the text so far is a protocol. Rewinding lets the protocol state walk
        // up to the same ":" and store the text.
        if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        if (is_protocol_suffix()) {
          // Has to run before change_state, since it compiles the text from component_start_ to
          // the current token. A protocol that does not compile ends the whole parse.
          auto special = protocol_matches_a_special_scheme();
          SHELL_RETURN_IF_FAILED(special);
          State next = State::pathname;
          int skip = 1;
          if (next_is_authority_slashes()) {
            next = State::authority;
            skip = 3;
          } else if (*special) {
            next = State::authority;
          }
          // Kept for change_state, which uses it to choose the text of an omitted path.
          protocol_is_special_ = *special;
          change_state(next, skip);
        }
        break;
      case State::authority:
        // An "@" before the first "/", "?" or "#" means the stretch starts with a username;
        // otherwise it is the hostname. Either way it is read again from its start.
        if (is_identity_terminator()) {
          rewind_and_set_state(State::username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_password_prefix()) {
          change_state(State::password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_identity_terminator()) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Colons inside brackets belong to an IPv6 address. "[::1]:80" gives the hostname "[::1]"
        // and the port "80", as only the last ":" is met at depth 0.
        if (is_non_special_pattern_char(token_index_, U"[")) {
          ++ipv6_bracket_depth_;
        } else if (is_non_special_pattern_char(token_index_, U"]")) {
          --ipv6_bracket_depth_;
        } else if (is_non_special_pattern_char(token_index_, U":") && ipv6_bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_pathname_start()) {
          // A skip of 0 keeps the "/" as the start of the path, whereas "?" and "#" are skipped
          // and do not become part of their component.
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_pathname_start()) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done: break;
    }
    return success();
  }

  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::protocol: return &result_.protocol;
      case State::username: return &result_.username;
      case State::password: return &result_.password;
      case State::hostname: return &result_.hostname;
      case State::port: return &result_.port;
      case State::pathname: return &result_.pathname;
      case State::search: return &result_.search;
      case State::hash: return &result_.hash;
      default: return nullptr;
    }
  }

  static bool one_of(State state, std::initializer_list<State> states) {
    for (State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  void change_state(State new_state, std::size_t skip) {
    if (auto* target = field(state_)) *target = make_component_string();
    if (state_ != State::init && new_state != State::done) {
      using enum State;
      if (one_of(state_, {protocol, authority, username, password}) &&
          one_of(new_state, {port, pathname, search, hash}) && !result_.hostname) {
        result_.hostname = std::string();
      }
      if (one_of(state_, {protocol, authority, username, password, hostname, port}) &&
          one_of(new_state, {search, hash}) && !result_.pathname) {
        result_.pathname = protocol_is_special_ ? "/" : "";
      }
      if (one_of(state_, {protocol, authority, username, password, hostname, port, pathname}) &&
          new_state == hash && !result_.search) {
        result_.search = std::string();
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // An index past the list yields the end token, whose value is empty, so looking ahead near the
  // end of the input finds no delimiter.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  bool is_non_special_pattern_char(std::size_t index, std::u32string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, U":"); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, U"/") &&
           is_non_special_pattern_char(token_index_ + 2, U"/");
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, U"@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, U":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, U"/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, U"#"); }
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, U"?")) return true;
    if (tokens_[token_index_].value != U"?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

  std::string make_component_string() const {
    // Runs up to but not including the current token. Positions are code points of input_, not
    // bytes, so the text is cut first and encoded to UTF-8 afterwards.
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[token_index_].index;
    return utf8::encode(std::u32string_view(input_).substr(start, end - start));
  }

  Result<bool> protocol_matches_a_special_scheme() const {
    auto protocol = compile_component(make_component_string(), Canonicalizer::protocol);
    SHELL_RETURN_IF_FAILED(protocol);
    return protocol->matches_a_special_scheme();
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  int group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;
  bool protocol_is_special_ = false;
  State state_ = State::init;
};

}  // namespace

Result<PatternInit> parse_constructor_string(std::string_view input) {
  std::u32string code_points = utf8::decode(input);
  auto tokens = tokenize(code_points, TokenizePolicy::lenient);
  SHELL_RETURN_IF_FAILED(tokens);
  return ConstructorStringParser(std::move(code_points), std::move(tokens).value()).run();
}

}  // namespace shell::url_pattern_detail
