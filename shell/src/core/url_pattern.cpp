#include "shell/core/url_pattern.hpp"

#include <optional>

#include "core/url_parser.hpp"
#include "core/url_pattern_component.hpp"
#include "core/url_pattern_init.hpp"

namespace shell {

using namespace url_pattern_detail;

namespace {

std::string without_prefix(std::string value, char prefix) {
  if (!value.empty() && value.front() == prefix) value.erase(0, 1);
  return value;
}

// True for "[::1]" and also when a single brace or backslash stands before the bracket. The size
// check comes first so that input[1] exists.
bool is_ipv6_hostname_pattern(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

Error invalid(std::string_view address, const std::string& reason) {
  return fail("The address pattern \"" + std::string(address) + "\" is not valid: " + reason);
}

}  // namespace

Result<UrlPattern> UrlPattern::from_address(std::string_view address) {
  auto parsed = parse_constructor_string(address);
  if (!parsed) return invalid(address, parsed.error());
  PatternInit init = std::move(parsed).value();
  if (!init.protocol) return invalid(address, "it is not an absolute address");

  // A component the address does not give matches anything; the user information is
  // never given by a plain address. The query and fragment always match anything, and a
  // path matches anything only when it is empty or "/".
  const auto or_wildcard = [](const std::optional<std::string>& value) {
    return value.value_or("*");
  };
  Components text;
  text.protocol = *init.protocol;
  text.username = or_wildcard(init.username);
  text.password = or_wildcard(init.password);
  text.hostname = or_wildcard(init.hostname);
  text.port = or_wildcard(init.port);
  text.pathname = (!init.pathname || *init.pathname == "/") ? "*" : *init.pathname;
  text.search = "*";
  text.hash = "*";

  UrlPattern pattern;
  std::optional<Error> error;
  const auto compile = [&](const std::string& component_text, Canonicalizer canonicalizer,
                           std::string& normalised, std::vector<std::string>& runs) {
    // After the first failure the later calls do nothing, so the error reported is that of the
    // earliest bad component.
    if (error) return;
    auto compiled = compile_component(component_text, canonicalizer);
    if (!compiled) {
      error = invalid(address, compiled.error());
      return;
    }
    normalised = std::move(compiled->pattern);
    runs = std::move(compiled->runs);
  };
  Components& out = pattern.parts_;
  auto& runs = pattern.runs_;
  compile(text.protocol, Canonicalizer::protocol, out.protocol, runs[0]);
  compile(text.username, Canonicalizer::username, out.username, runs[1]);
  compile(text.password, Canonicalizer::password, out.password, runs[2]);
  compile(text.hostname,
          is_ipv6_hostname_pattern(text.hostname) ? Canonicalizer::ipv6_hostname
                                                  : Canonicalizer::hostname,
          out.hostname, runs[3]);
  // The default port of the address's scheme is no port at all, as in a parsed address.
  if (!error && runs[0].size() == 1 && url_detail::is_special_scheme(out.protocol)) {
    const auto default_port = url_detail::default_port(out.protocol);
    const auto port = canonicalize(Canonicalizer::port, text.port);
    if (default_port && port && *port == std::to_string(*default_port)) text.port.clear();
  }
  compile(text.port, Canonicalizer::port, out.port, runs[4]);
  // Must return before the protocol check below, which reads the first run of runs[0] and so needs
  // a protocol that compiled.
  if (error) return std::move(*error);
  const CompiledComponent protocol{out.protocol, runs[0]};
  compile(text.pathname,
          protocol.matches_a_special_scheme() ? Canonicalizer::pathname
                                              : Canonicalizer::opaque_pathname,
          out.pathname, runs[5]);
  compile(without_prefix(text.search, '?'), Canonicalizer::search, out.search, runs[6]);
  compile(without_prefix(text.hash, '#'), Canonicalizer::hash, out.hash, runs[7]);
  if (error) return std::move(*error);
  return pattern;
}

bool UrlPattern::matches(const Url& url) const {
  // The order must stay that of the runs_ indices filled in from_address. An absent query or
  // fragment is compared as empty text.
  const std::string values[8] = {
      url.scheme(),
      url.username(),
      url.password(),
      url.hostname(),
      url.port(),
      url.pathname(),
      url.query().value_or(std::string()),
      url.fragment().value_or(std::string()),
  };
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    // The pattern text is left empty here because matching uses only the runs.
    if (!CompiledComponent{{}, runs_[i]}.matches(values[i])) return false;
  }
  return true;
}

bool UrlPattern::matches(std::string_view address) const {
  const std::optional<Url> url = Url::parse(address);
  // An address that does not parse matches no pattern, not even one made of wildcards.
  return url && matches(*url);
}

}  // namespace shell
