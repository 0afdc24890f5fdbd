#pragma once
// Address patterns for grants: the URL Pattern standard's constructor-string form, with the
// literal components and the "*" wildcard.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"
#include "shell/core/url.hpp"

namespace shell {

class UrlPattern {
 public:
  // Builds a pattern from an absolute address. A component that the address does not give
  // becomes the wildcard (the port becomes "" when a host is given without one); the query
  // and the fragment always match anything; the path becomes the wildcard only when it is
  // empty or "/".
  static Result<UrlPattern> from_address(std::string_view address);

  bool matches(const Url& url) const;
  bool matches(std::string_view address) const;  // false when the address does not parse

  // The eight components as "*" or the literal text (canonical, with pattern syntax
  // characters escaped), in the standard's order.
  struct Components {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  const Components& components() const { return parts_; }

 private:
  Components parts_;
  // Per component, in the same order: the literal runs between wildcards. A single run is
  // a literal component; "*" is two empty runs.
  std::array<std::vector<std::string>, 8> runs_;
};

}  // namespace shell
