// Canonical forms of literal pattern text, obtained by running the URL parser on it the
// way each component is parsed in a real address.

#include <optional>

#include "core/url_parser.hpp"
#include "core/url_pattern_component.hpp"
#include "core/url_percent.hpp"

namespace shell::url_pattern_detail {

namespace {

Url dummy_url() { return *UrlParser::parse("https://dummy.invalid/", nullptr); }

// A scheme without a default port: the parser keeps every port it is given. Which port is a
// scheme's default is the pattern's business, which knows the scheme.
Url dummy_url_for_port() { return *UrlParser::parse("dummy://dummy.invalid/", nullptr); }

Error not_canonical(std::string_view what, std::string_view value) {
  return fail("\"" + std::string(value) + "\" is not a valid " + std::string(what));
}

}  // namespace

Result<std::string> canonicalize(Canonicalizer canonicalizer, std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  switch (canonicalizer) {
    case Canonicalizer::protocol: {
      const auto parsed = UrlParser::parse(std::string(value) + "://dummy.invalid/", nullptr);
      if (!parsed) return not_canonical("scheme", value);
      return parsed->scheme();
    }
    case Canonicalizer::username: UrlParser::set_username(url, value); return url.username();
    case Canonicalizer::password: UrlParser::set_password(url, value); return url.password();
    case Canonicalizer::hostname:
      if (!UrlParser::parse_into(url, value, UrlState::hostname))
        return not_canonical("host", value);
      return url.hostname();
    case Canonicalizer::ipv6_hostname: {
      std::string out;
      for (char c : value) {
        const auto cp = static_cast<unsigned char>(c);
        if (!is_hex_digit(cp) && c != '[' && c != ']' && c != ':') {
          return not_canonical("IPv6 host", value);
        }
        out.push_back(static_cast<char>(url_detail::ascii_lower(cp)));
      }
      return out;
    }
    case Canonicalizer::port:
      url = dummy_url_for_port();
      if (!UrlParser::parse_into(url, value, UrlState::port)) return not_canonical("port", value);
      return url.port();
    case Canonicalizer::pathname: {
      // The parser puts "/" before a path that lacks one; "/-" stands in for it so that a
      // piece of a path keeps its own start, and is taken off again.
      const bool leading_slash = value.front() == '/';
      UrlParser::clear_path(url);
      UrlParser::parse_into(url, (leading_slash ? "" : "/-") + std::string(value),
                            UrlState::path_start);
      std::string result = url.pathname();
      if (leading_slash) return result;
      // A ".." in the piece can take "/-" away with it: nothing of the piece is left then.
      return result.size() >= 2 ? result.substr(2) : std::string();
    }
    case Canonicalizer::opaque_pathname:
      UrlParser::set_empty_opaque_path(url);
      if (!UrlParser::parse_into(url, value, UrlState::opaque_path))
        return not_canonical("path", value);
      return url.pathname();
    case Canonicalizer::search:
      UrlParser::set_empty_query(url);
      UrlParser::parse_into(url, value, UrlState::query);
      return url.query().value_or(std::string());
    case Canonicalizer::hash:
      UrlParser::set_empty_fragment(url);
      UrlParser::parse_into(url, value, UrlState::fragment);
      return url.fragment().value_or(std::string());
  }
  return std::string();
}

}  // namespace shell::url_pattern_detail
