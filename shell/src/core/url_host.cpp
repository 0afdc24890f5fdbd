/*
 * Turns the host part of a URL into its serialised form, or nothing when it is invalid. Bracketed
 * text is read as IPv6, an opaque host is only checked and percent-encoded, and the rest is
 * decoded, converted to an ASCII domain and perhaps read as IPv4.
 */
#include "core/url_host.hpp"

#include "core/url_idna.hpp"
#include "core/url_ip.hpp"
#include "core/url_percent.hpp"
#include "core/utf8.hpp"

namespace shell::url_detail {

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

namespace {

std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  for (char32_t c : input) {
    // "%" is not in the forbidden set, so existing percent escapes pass this check.
    if (is_forbidden_host_code_point(c)) return std::nullopt;
  }
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  // Comes before the opaque case, so IPv6 addresses work for both kinds of host.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  // Percent-decoding may leave bytes that are not UTF-8; decoding turns them into U+FFFD,
  // which the domain processing refuses.
  const std::string decoded = utf8::encode(utf8::decode(percent_decode(utf8::encode(input))));
  std::optional<std::string> ascii_domain = domain_to_ascii(decoded);  // not const: moved out
  if (!ascii_domain) return std::nullopt;
  if (ends_in_a_number(*ascii_domain)) {
    const auto ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4) return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

}  // namespace shell::url_detail
