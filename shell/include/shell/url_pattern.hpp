#pragma once
// Address patterns for grants: the URL Pattern standard's constructor-string form, with the
// literal components and the "*" wildcard.

#include <string>
#include <string_view>

#include "shell/result.hpp"
#include "shell/url.hpp"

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

  // The eight components as "*" or the literal text, in the standard's order.
  struct Components {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  const Components& components() const { return parts_; }

 private:
  Components parts_;
};

}  // namespace shell
