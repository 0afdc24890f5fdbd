#pragma once
// One compiled component of an address pattern: literal text and "*" wildcards, with the
// literal text in the canonical form the URL parser gives that component.

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell::url_pattern_detail {

// How the literal text of a component is brought into canonical form.
enum class Canonicalizer {
  protocol,
  username,
  password,
  hostname,
  ipv6_hostname,
  port,
  pathname,
  opaque_pathname,
  search,
  hash,
};

Result<std::string> canonicalize(Canonicalizer canonicalizer, std::string_view value);

struct CompiledComponent {
  std::string pattern;            // the normalised pattern text
  std::vector<std::string> runs;  // the literal runs between wildcards; one run: no wildcard

  bool matches(std::string_view value) const;
  bool matches_a_special_scheme() const;
};

// Fails on malformed pattern syntax, on syntax other than literal text and "*", and on
// literal text the component's canonical form rejects.
Result<CompiledComponent> compile_component(std::string_view pattern, Canonicalizer canonicalizer);

}  // namespace shell::url_pattern_detail
