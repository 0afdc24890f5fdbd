#pragma once
// Domain names to their ASCII form through Unicode IDNA Compatibility Processing (UTS #46).

#include <optional>
#include <string>
#include <string_view>

namespace shell::url_detail {

// The ASCII form of `domain` (UTF-8) for a web address host, or nothing when the domain
// is not valid for one. This is the lenient form the URL parser uses: hyphen placement,
// label and name lengths and the stricter STD3 character rules are not enforced.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace shell::url_detail
