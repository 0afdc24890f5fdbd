#pragma once
// Grants: which page in which window may call which command.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/manifest.hpp"
#include "shell/core/result.hpp"
#include "shell/core/url_pattern.hpp"

namespace shell {

// The page a call comes from: the shell's local content, or an outside page with its full
// address as the web view reports it.
struct PageAddress {
  bool local = false;
  std::string url;
};

class Acl {
 public:
  // Allows nothing.
  Acl() = default;

  // Builds the grants of the manifest. A grant's permissions name the manifest's own
  // permissions or the shell's built-in permission sets; a name that is neither, or a remote
  // address that is not a valid URL pattern, fails with a text naming the grant.
  static Result<Acl> from_manifest(const Manifest& manifest);

  // Fails with "Command {name} not allowed by ACL" unless a grant allows the call: it holds
  // a permission that allows the command, one of its window patterns matches the label, and
  // it covers local content (for a local page) or one of its address patterns matches the
  // page's address (for an outside page). A command that a matching grant denies is refused
  // whatever another grant allows.
  Result<void> check(std::string_view command, std::string_view window_label,
                     const PageAddress& page) const;

  // Window patterns: "*" stands for any run of characters, "?" for any one byte; every other
  // character stands for itself, so "main" matches the label "main" only.
  static bool window_matches(std::string_view pattern, std::string_view label);

  struct Rule {
    std::string grant;                 // the grant's identifier, for messages
    std::vector<std::string> windows;  // glob patterns
    bool local = false;
    std::vector<UrlPattern> remote;
    std::set<std::string, std::less<>> allowed;  // resolved from the grant's permissions
    std::set<std::string, std::less<>> denied;
  };
  const std::vector<Rule>& rules() const { return rules_; }

 private:
  std::vector<Rule> rules_;
};

}  // namespace shell
