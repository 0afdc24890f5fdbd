/*
 * Turns the text of a web address into a Url, or rereads one part of an existing Url, with a state
 * machine that looks at one code point at a time. parse and parse_into clean the input and run a
 * Machine, whose state methods write straight into the Url and choose the next state. A method
 * that leaves a code point to the next state moves pointer_ back by one, because run() advances it
 * after each step. The setters at the end change single fields without the machine. Fields are
 * written directly, so reserialise() has to follow a change before the Url is handed back.
 */
#include "core/url_parser.hpp"

#include <string>
#include <utility>

#include "core/url_host.hpp"
#include "core/url_percent.hpp"
#include "core/utf8.hpp"

namespace shell {

namespace url_detail {

// These schemes treat a backslash like a slash and always get a path; except for file, they also
// need a host. The comparison is case-sensitive, which works because scheme() lowercases what it
// collects.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// File and unknown schemes have no default, so a port compared with this result never matches
// there and is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace url_detail

using namespace url_detail;

namespace {

// Lies above the Unicode range, so it cannot be mistaken for a code point of the input.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_c0_control_or_space(char32_t c) { return c <= 0x20; }
bool is_tab_or_newline(char32_t c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_windows_drive_letter(std::u32string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter pair must be a whole segment: "C|/x" and "C|" qualify, "C|x" does not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char32_t third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// A dot may also be written as %2e or %2E, and lowercasing first covers both.
bool is_single_dot_segment(std::string_view s) { return s == "." || ascii_lowercase(s) == "%2e"; }
bool is_double_dot_segment(std::string_view s) {
  if (s == "..") return true;
  const std::string lower = ascii_lowercase(s);
  return lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// What run() does after a state method: go on to the next code point, give up, or stop early with
// success even if input is left.
enum class Step { next, failure, done };

}  // namespace

// One parse of one input; the buffers and flags are not reset, so a Machine is used once. With an
// override it starts in that state and treats the input as that part of the address alone, so
// delimiters of later parts may become plain data.
class UrlParser::Machine {
 public:
  Machine(std::u32string input, const Url* base, Url& url, std::optional<UrlState> override)
      : input_(std::move(input)),
        base_(base),
        url_(url),
        override_(override),
        state_(override.value_or(UrlState::scheme_start)) {}

  bool run() {
    for (;;) {
      switch (step()) {
        case Step::failure: return false;
        case Step::done: return true;
        case Step::next: break;
      }
      // The end of input gets a step of its own, with c() giving kEof, so that states can flush
      // what they hold. A state that steps back there makes the next state see the end too.
      if (pointer_ >= size()) return true;
      ++pointer_;
    }
  }

 private:
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
  char32_t c() const { return pointer_ < size() ? input_[pointer_] : kEof; }
  // The code points after the current one.
  std::u32string_view remaining() const {
    const std::ptrdiff_t from = pointer_ + 1;
    if (from >= size()) return {};
    return std::u32string_view(input_).substr(static_cast<std::size_t>(from));
  }
  bool remaining_starts_with(char32_t a) const {
    const auto r = remaining();
    return !r.empty() && r[0] == a;
  }
  bool special() const { return is_special_scheme(url_.scheme_); }
  bool includes_credentials() const { return !url_.username_.empty() || !url_.password_.empty(); }

  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
      return;
    if (!path.empty()) path.pop_back();
  }

  Step step() {
    switch (state_) {
      case UrlState::scheme_start: return scheme_start();
      case UrlState::scheme: return scheme();
      case UrlState::no_scheme: return no_scheme();
      case UrlState::special_relative_or_authority: return special_relative_or_authority();
      case UrlState::path_or_authority: return path_or_authority();
      case UrlState::relative: return relative();
      case UrlState::relative_slash: return relative_slash();
      case UrlState::special_authority_slashes: return special_authority_slashes();
      case UrlState::special_authority_ignore_slashes: return special_authority_ignore_slashes();
      case UrlState::authority: return authority();
      case UrlState::host:
      case UrlState::hostname: return host();
      case UrlState::port: return port();
      case UrlState::file: return file();
      case UrlState::file_slash: return file_slash();
      case UrlState::file_host: return file_host();
      case UrlState::path_start: return path_start();
      case UrlState::path: return path();
      case UrlState::opaque_path: return opaque_path();
      case UrlState::query: return query();
      case UrlState::fragment: return fragment();
    }
    return Step::failure;
  }

  Step scheme_start() {
    if (is_ascii_alpha(c())) {
      buffer_.push_back(static_cast<char>(ascii_lower(c())));
      state_ = UrlState::scheme;
    } else if (!override_) {
      state_ = UrlState::no_scheme;
      --pointer_;
    } else {
      return Step::failure;
    }
    return Step::next;
  }

  Step scheme() {
    const char32_t ch = c();
    if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
      buffer_.push_back(static_cast<char>(ascii_lower(ch)));
      return Step::next;
    }
    if (ch == ':') {
      if (override_) {
        // These refusals return done, not failure, and leave the Url as it was. An http address
        // cannot become mailto or the reverse, since the two kinds are parsed by different rules.
        if (is_special_scheme(url_.scheme_) != is_special_scheme(buffer_)) return Step::done;
        // A file address has no place for credentials or a port.
        if ((includes_credentials() || url_.port_) && buffer_ == "file") return Step::done;
        // The other special schemes need a host, which this file address lacks.
        if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) return Step::done;
      }
      url_.scheme_ = buffer_;
      if (override_) {
        // The old port may be the default of the new scheme: http with port 443 becomes https with
        // no port.
        if (url_.port_ && url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
        return Step::done;
      }
      buffer_.clear();
      if (url_.scheme_ == "file") {
        state_ = UrlState::file;
      } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
        state_ = UrlState::special_relative_or_authority;
      } else if (special()) {
        state_ = UrlState::special_authority_slashes;
      } else if (remaining_starts_with('/')) {
        state_ = UrlState::path_or_authority;
        // Skips the slash just seen, so that path_or_authority() looks at the one that may follow
        // it.
        ++pointer_;
      } else {
        // opaque_path() dereferences this optional, so it must hold a string before that state is
        // entered.
        url_.opaque_path_ = std::string();
        state_ = UrlState::opaque_path;
      }
      return Step::next;
    }
    if (!override_) {
      buffer_.clear();
      state_ = UrlState::no_scheme;
      // What looked like a scheme had no colon, as in "foo/bar". run() adds one, so reading starts
      // again at the first code point.
      pointer_ = -1;
      return Step::next;
    }
    return Step::failure;
  }

  Step no_scheme() {
    // Without a base a relative reference means nothing, and a base with an opaque path has no
    // segments to resolve against, so it accepts a fragment alone.
    if (base_ == nullptr || (base_->has_opaque_path() && c() != '#')) return Step::failure;
    if (base_->has_opaque_path() && c() == '#') {
      url_.scheme_ = base_->scheme_;
      url_.opaque_path_ = base_->opaque_path_;
      url_.query_ = base_->query_;
      url_.fragment_ = std::string();
      state_ = UrlState::fragment;
    } else if (base_->scheme_ != "file") {
      state_ = UrlState::relative;
      --pointer_;
    } else {
      state_ = UrlState::file;
      --pointer_;
    }
    return Step::next;
  }

  Step special_relative_or_authority() {
    if (c() == '/' && remaining_starts_with('/')) {
      state_ = UrlState::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      state_ = UrlState::relative;
      --pointer_;
    }
    return Step::next;
  }

  Step path_or_authority() {
    if (c() == '/') {
      state_ = UrlState::authority;
    } else {
      state_ = UrlState::path;
      --pointer_;
    }
    return Step::next;
  }

  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  Step relative() {
    url_.scheme_ = base_->scheme_;
    const char32_t ch = c();
    // The URL Standard's two steps (the second is a validation error), kept apart as it has them.
    if (ch == '/') {  // NOLINT(bugprone-branch-clone)
      state_ = UrlState::relative_slash;
    } else if (special() && ch == '\\') {
      state_ = UrlState::relative_slash;
    } else {
      copy_authority_from_base();
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (ch == '?') {
        url_.query_ = std::string();
        state_ = UrlState::query;
      } else if (ch == '#') {
        url_.fragment_ = std::string();
        state_ = UrlState::fragment;
      } else if (ch != kEof) {
        url_.query_.reset();
        shorten_path();
        state_ = UrlState::path;
        --pointer_;
      }
    }
    return Step::next;
  }

  Step relative_slash() {
    const char32_t ch = c();
    if (special() && (ch == '/' || ch == '\\')) {
      state_ = UrlState::special_authority_ignore_slashes;
    } else if (ch == '/') {
      state_ = UrlState::authority;
    } else {
      // A single slash keeps the authority of the base but not its path: path_ is still empty
      // here, so the new path starts at the root.
      copy_authority_from_base();
      state_ = UrlState::path;
      --pointer_;
    }
    return Step::next;
  }

  Step special_authority_slashes() {
    if (c() == '/' && remaining_starts_with('/')) {
      state_ = UrlState::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      state_ = UrlState::special_authority_ignore_slashes;
      --pointer_;
    }
    return Step::next;
  }

  Step special_authority_ignore_slashes() {
    if (c() != '/' && c() != '\\') {
      state_ = UrlState::authority;
      --pointer_;
    }
    return Step::next;
  }

  bool ends_authority(char32_t ch) const {
    return ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\');
  }

  Step authority() {
    const char32_t ch = c();
    if (ch == '@') {
      // An earlier @ turned out to belong to the credentials, so it is put back in encoded form.
      // In "a@b@h" the user name a gets "%40b" added, and h is the host.
      if (at_sign_seen_) code_points_.insert(0, U"%40");
      at_sign_seen_ = true;
      for (char32_t code_point : code_points_) {
        // The first colon ends the user name; later ones are part of the password, even after
        // another @.
        if (code_point == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_, code_point,
                               EncodeSet::userinfo);
      }
      code_points_.clear();
    } else if (ends_authority(ch)) {
      // Credentials must be followed by a host.
      if (at_sign_seen_ && code_points_.empty()) return Step::failure;
      // Goes back to the first code point after the last @, so that host() reads it afresh. With
      // "host" collected the step is 5, and the advance in run() makes it 4. This needs
      // code_points_ to hold exactly one entry for each code point read since that @.
      pointer_ -= static_cast<std::ptrdiff_t>(code_points_.size()) + 1;
      code_points_.clear();
      state_ = UrlState::host;
    } else {
      code_points_.push_back(ch);
    }
    return Step::next;
  }

  Step host() {
    const char32_t ch = c();
    if (override_ && url_.scheme_ == "file") {
      --pointer_;
      state_ = UrlState::file_host;
    } else if (ch == ':' && !inside_brackets_) {
      if (code_points_.empty()) return Step::failure;
      // A hostname alone may not bring a port. The host state accepts one and goes on to port().
      if (override_ == UrlState::hostname) return Step::failure;
      auto parsed = parse_host(code_points_, !special());
      if (!parsed) return Step::failure;
      url_.host_ = std::move(*parsed);
      code_points_.clear();
      state_ = UrlState::port;
    } else if (ends_authority(ch)) {
      --pointer_;
      if (special() && code_points_.empty()) return Step::failure;
      // Emptying the host would leave credentials or a port that belong to nothing.
      if (override_ && code_points_.empty() && (includes_credentials() || url_.port_))
        return Step::failure;
      auto parsed = parse_host(code_points_, !special());
      if (!parsed) return Step::failure;
      url_.host_ = std::move(*parsed);
      code_points_.clear();
      state_ = UrlState::path_start;
      if (override_) return Step::done;
    } else {
      // Colons inside brackets are part of an IPv6 address, so in "[::1]:80" the last colon is the
      // one that starts the port.
      if (ch == '[') inside_brackets_ = true;
      if (ch == ']') inside_brackets_ = false;
      code_points_.push_back(ch);
    }
    return Step::next;
  }

  Step port() {
    const char32_t ch = c();
    if (is_ascii_digit(ch)) {
      code_points_.push_back(ch);
      return Step::next;
    }
    // With an override, any other character ends the number, so "8080abc" sets 8080. Without one
    // it is a failure.
    if (ends_authority(ch) || override_) {
      if (!code_points_.empty()) {
        std::uint32_t value = 0;
        for (char32_t digit : code_points_) {
          value = value * 10 + (digit - '0');
          // Checking after each digit keeps the value small enough that it cannot overflow,
          // however many digits follow.
          if (value > 0xFFFF) return Step::failure;
        }
        const auto port = static_cast<std::uint16_t>(value);
        if (port == default_port(url_.scheme_)) {
          url_.port_.reset();
        } else {
          url_.port_ = port;
        }
        code_points_.clear();
        if (override_) return Step::done;
      }
      if (override_) return Step::failure;
      state_ = UrlState::path_start;
      --pointer_;
      return Step::next;
    }
    return Step::failure;
  }

  std::u32string_view from_pointer() const {
    if (pointer_ >= size()) return {};
    return std::u32string_view(input_).substr(static_cast<std::size_t>(pointer_));
  }

  Step file() {
    url_.scheme_ = "file";
    url_.host_ = std::string();
    const char32_t ch = c();
    if (ch == '/' || ch == '\\') {
      state_ = UrlState::file_slash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (ch == '?') {
        url_.query_ = std::string();
        state_ = UrlState::query;
      } else if (ch == '#') {
        url_.fragment_ = std::string();
        state_ = UrlState::fragment;
      } else if (ch != kEof) {
        url_.query_.reset();
        if (!starts_with_windows_drive_letter(from_pointer())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = UrlState::path;
        --pointer_;
      }
    } else {
      state_ = UrlState::path;
      --pointer_;
    }
    return Step::next;
  }

  Step file_slash() {
    const char32_t ch = c();
    if (ch == '/' || ch == '\\') {
      state_ = UrlState::file_host;
    } else {
      if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_[0])) {
          url_.path_.push_back(base_->path_[0]);
        }
      }
      state_ = UrlState::path;
      --pointer_;
    }
    return Step::next;
  }

  Step file_host() {
    const char32_t ch = c();
    if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
      --pointer_;
      if (!override_ && is_windows_drive_letter(code_points_)) {
        // The drive letter stays in the buffer and becomes the first path segment.
        state_ = UrlState::path;
        for (char32_t code_point : code_points_) buffer_.push_back(static_cast<char>(code_point));
        code_points_.clear();
      } else if (code_points_.empty()) {
        url_.host_ = std::string();
        if (override_) return Step::done;
        state_ = UrlState::path_start;
      } else {
        auto parsed = parse_host(code_points_, !special());
        if (!parsed) return Step::failure;
        // A file address on localhost is the same as one without a host, so both are stored with
        // an empty host.
        if (*parsed == "localhost") parsed->clear();
        url_.host_ = std::move(*parsed);
        if (override_) return Step::done;
        code_points_.clear();
        state_ = UrlState::path_start;
      }
    } else {
      code_points_.push_back(ch);
    }
    return Step::next;
  }

  Step path_start() {
    const char32_t ch = c();
    if (special()) {
      state_ = UrlState::path;
      if (ch != '/' && ch != '\\') --pointer_;
    } else if (!override_ && ch == '?') {
      url_.query_ = std::string();
      state_ = UrlState::query;
    } else if (!override_ && ch == '#') {
      url_.fragment_ = std::string();
      state_ = UrlState::fragment;
    } else if (ch != kEof) {
      state_ = UrlState::path;
      if (ch != '/') --pointer_;
    } else if (override_ && !url_.host_) {
      url_.path_.emplace_back();
    }
    return Step::next;
  }

  Step path() {
    const char32_t ch = c();
    const bool slash = ch == '/' || (special() && ch == '\\');
    if (ch == kEof || slash || (!override_ && (ch == '?' || ch == '#'))) {
      // A dot segment at the very end leaves an empty segment to keep the trailing slash:
      // "/a/b/.." becomes "/a/" and "/a/." becomes "/a/". In the middle it adds nothing.
      if (is_double_dot_segment(buffer_)) {
        shorten_path();
        if (!slash) url_.path_.emplace_back();
      } else if (is_single_dot_segment(buffer_) && !slash) {
        url_.path_.emplace_back();
      } else if (!is_single_dot_segment(buffer_)) {
        // As the first segment of a file path, "C|" is stored as "C:", the form shorten_path() and
        // file_slash() recognise.
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
          buffer_[1] = ':';
        }
        url_.path_.push_back(buffer_);
      }
      buffer_.clear();
      if (ch == '?') {
        url_.query_ = std::string();
        state_ = UrlState::query;
      }
      if (ch == '#') {
        url_.fragment_ = std::string();
        state_ = UrlState::fragment;
      }
    } else {
      append_percent_encoded(buffer_, ch, EncodeSet::path);
    }
    return Step::next;
  }

  Step opaque_path() {
    const char32_t ch = c();
    if (ch == '?' || ch == '#') {
      // Spaces at the end of an opaque path would be lost by a later reparse (which trims
      // the input) once the query or fragment is gone, so they are dropped here already.
      std::string& opaque = *url_.opaque_path_;
      while (!opaque.empty() && opaque.back() == ' ') opaque.pop_back();
      if (ch == '?') {
        url_.query_ = std::string();
        state_ = UrlState::query;
      } else {
        url_.fragment_ = std::string();
        state_ = UrlState::fragment;
      }
    } else if (ch != kEof) {
      append_percent_encoded(*url_.opaque_path_, ch, EncodeSet::c0_control);
    }
    return Step::next;
  }

  Step query() {
    const char32_t ch = c();
    // The query is collected raw and encoded in one go at its end. With an override a # does not
    // end it and is encoded as data.
    if ((!override_ && ch == '#') || ch == kEof) {
      const EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
      if (!url_.query_) url_.query_ = std::string();
      for (char32_t code_point : code_points_)
        append_percent_encoded(*url_.query_, code_point, set);
      code_points_.clear();
      if (ch == '#') {
        url_.fragment_ = std::string();
        state_ = UrlState::fragment;
      }
    } else if (ch != kEof) {
      code_points_.push_back(ch);
    }
    return Step::next;
  }

  Step fragment() {
    const char32_t ch = c();
    if (ch != kEof) {
      if (!url_.fragment_) url_.fragment_ = std::string();
      append_percent_encoded(*url_.fragment_, ch, EncodeSet::fragment);
    }
    return Step::next;
  }

  std::u32string input_;
  // Null when there is no base, as in parse_into. The relative states use it unchecked, so they
  // may be entered only after a null check, and an override must not start in one.
  const Url* base_;
  // Written while parsing, so a failure can leave some fields already changed.
  Url& url_;
  std::optional<UrlState> override_;
  UrlState state_;
  // Signed because stepping back from the first code point gives -1 until run() advances it.
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;          // scheme and path segments: already ASCII
  std::u32string code_points_;  // authority, host, port and query: raw code points
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

namespace {

// Outer spaces and control characters are trimmed for whole addresses only; tabs and line breaks
// are removed wherever they stand.
std::u32string clean_input(std::string_view input, bool trim) {
  std::u32string code_points = utf8::decode(input);
  if (trim) {
    std::size_t start = 0;
    std::size_t end = code_points.size();
    while (start < end && is_c0_control_or_space(code_points[start])) ++start;
    while (end > start && is_c0_control_or_space(code_points[end - 1])) --end;
    code_points = code_points.substr(start, end - start);
  }
  std::erase_if(code_points, is_tab_or_newline);
  return code_points;
}

}  // namespace

std::optional<Url> UrlParser::parse(std::string_view input, const Url* base) {
  Url url;
  Machine machine(clean_input(input, true), base, url, std::nullopt);
  if (!machine.run()) return std::nullopt;
  url.reserialise();
  return url;
}

bool UrlParser::parse_into(Url& url, std::string_view input, UrlState state) {
  Machine machine(clean_input(input, false), nullptr, url, state);
  const bool ok = machine.run();
  // Needed after a failure as well: the host state given "h:" stores the host before port() fails
  // for want of digits.
  url.reserialise();
  return ok;
}

// The scheme is stored as given, so the caller must pass a valid one in lower case.
void UrlParser::set_scheme(Url& url, std::string scheme) {
  url.scheme_ = std::move(scheme);
  url.reserialise();
}

// Uses the same encode set as authority(), so a user name set here is encoded like a parsed one.
void UrlParser::set_username(Url& url, std::string_view username) {
  url.username_ = percent_encode(username, EncodeSet::userinfo);
  url.reserialise();
}

void UrlParser::set_password(Url& url, std::string_view password) {
  url.password_ = percent_encode(password, EncodeSet::userinfo);
  url.reserialise();
}

// path() appends to the segments already there, so a caller that replaces a path has to clear it
// first. Resetting the opaque path makes the address one with segments again.
void UrlParser::clear_path(Url& url) {
  url.path_.clear();
  url.opaque_path_.reset();
  url.reserialise();
}

void UrlParser::set_empty_opaque_path(Url& url) {
  url.path_.clear();
  url.opaque_path_ = std::string();
  url.reserialise();
}

// An empty query is not the same as none. query() appends to a value already present, so this also
// clears the way for a new one.
void UrlParser::set_empty_query(Url& url) {
  url.query_ = std::string();
  url.reserialise();
}

void UrlParser::set_empty_fragment(Url& url) {
  url.fragment_ = std::string();
  url.reserialise();
}

}  // namespace shell
