#pragma once
// The components of an address pattern before they are compiled, and reading them from a
// constructor string such as "https://example.com/path".

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell::url_pattern_detail {

// Each component's pattern text; nothing where the string does not give the component.
struct PatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};

// Splits a constructor string into its component patterns.
Result<PatternInit> parse_constructor_string(std::string_view input);

}  // namespace shell::url_pattern_detail
