/*
 * Decides whether a command may be called from a given window and page. from_manifest resolves
 * each grant's permission names into one rule holding its windows, pages and allowed and denied
 * commands, so check needs no look-up by permission name. A rule counts only when both its window
 * and its page match. Nothing is allowed by default, and a denial in a matching rule outweighs
 * every allowance.
 */
#include "shell/core/acl.hpp"

#include <map>

#include "shell/core/builtin_commands.hpp"

namespace shell {

bool Acl::window_matches(std::string_view pattern, std::string_view label) {
  // Iterative matching with one back-track point: the last "*" seen.
  std::size_t p = 0, l = 0;
  std::size_t star = std::string_view::npos, star_label = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first takes no characters; its place and the label position are kept for a retry.
      star = p++;
      star_label = l;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one character more and matching resumes after it. For
      // "a*c" against "abcc" the star takes nothing, then "b", then "bc", and the final "c"
      // matches.
      p = star + 1;
      l = ++star_label;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Result<Acl> Acl::from_manifest(const Manifest& manifest) {
  // Permission name -> {allowed, denied}.
  std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>, std::less<>>
      permissions;
  // Built-in sets go in first, with nothing denied, so that the loop below can refuse a manifest
  // permission that reuses one of their names.
  for (const BuiltinPermissionSet& set : builtin_permission_sets())
    permissions[set.identifier] = {set.commands, {}};
  for (const PermissionDef& p : manifest.permissions) {
    if (permissions.count(p.identifier))
      return fail("the permission \"" + p.identifier +
                  "\" has the name of a built-in permission set");
    permissions[p.identifier] = {p.allow, p.deny};
  }

  Acl acl;
  for (const GrantDef& g : manifest.grants) {
    Rule rule;
    rule.grant = g.identifier;
    rule.windows = g.windows;
    rule.local = g.local;
    for (const std::string& address : g.remote_urls) {
      auto pattern = UrlPattern::from_address(address);
      if (!pattern)
        return fail("the address \"" + address + "\" of grant \"" + g.identifier +
                    "\" is not a valid URL pattern: " + pattern.error());
      rule.remote.push_back(std::move(*pattern));
    }
    for (const std::string& name : g.permissions) {
      auto it = permissions.find(name);
      if (it == permissions.end())
        return fail("the grant \"" + g.identifier + "\" names the unknown permission \"" + name +
                    "\"");
      // Permissions of one grant are merged, so a command denied by one of them is denied for the
      // whole grant, even if another allows it.
      rule.allowed.insert(it->second.first.begin(), it->second.first.end());
      rule.denied.insert(it->second.second.begin(), it->second.second.end());
    }
    acl.rules_.push_back(std::move(rule));
  }
  return acl;
}

Result<void> Acl::check(std::string_view command, std::string_view window_label,
                        const PageAddress& page) const {
  std::optional<Url> address;
  if (!page.local) address = Url::parse(page.url);  // an unreadable address matches nothing

  bool allowed = false;
  for (const Rule& rule : rules_) {
    bool window_ok = false;
    for (const std::string& pattern : rule.windows)
      if (window_matches(pattern, window_label)) window_ok = true;
    if (!window_ok) continue;

    bool page_ok = false;
    if (page.local) {
      page_ok = rule.local;
    } else if (address) {
      for (const UrlPattern& pattern : rule.remote)
        if (pattern.matches(*address)) page_ok = true;
    }
    if (!page_ok) continue;

    // Stopping here makes the order of the rules irrelevant: an earlier allowance is withdrawn and
    // a later one is never reached.
    if (rule.denied.count(command)) {
      allowed = false;
      break;
    }
    if (rule.allowed.count(command)) allowed = true;
  }
  if (allowed) return success();
  return fail("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace shell
