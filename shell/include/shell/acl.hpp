#pragma once
// Grants: which page in which window may call which command.

#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "shell/url_pattern.hpp"

namespace shell {

// The page a call comes from: the shell's local content, or an outside page with its full
// address as the web view reports it.
struct PageAddress {
  bool local = false;
  std::string url;
};

class Acl {
 public:
  // Fails with "Command {name} not allowed by ACL" unless a grant allows the call.
  Result<void> check(std::string_view command, std::string_view window_label,
                     const PageAddress& page) const;

  // Filled in by the manifest reader; see acl.cpp.
  struct Rule {
    std::vector<std::string> windows;  // glob patterns
    bool local = false;
    std::vector<UrlPattern> remote;
    std::vector<std::string> commands;  // resolved from the grant's permissions
  };
  std::vector<Rule> rules;
};

}  // namespace shell
