#pragma once
// The host parser of web addresses: domains, IP addresses and opaque hosts.

#include <optional>
#include <string>
#include <string_view>

namespace shell::url_detail {

bool is_forbidden_host_code_point(char32_t c);

// Parses a host and returns its serialisation (IPv6 in brackets), or nothing on failure.
// `is_opaque` is true for addresses whose scheme is not special.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);

}  // namespace shell::url_detail
