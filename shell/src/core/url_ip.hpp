#pragma once
// IPv4 and IPv6 host addresses: parsing and serialisation for web addresses.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::url_detail {

// True when the last dot-separated part of `ascii` reads as a number, so that the host
// must be an IPv4 address.
bool ends_in_a_number(std::string_view ascii);

std::optional<std::uint32_t> parse_ipv4(std::string_view ascii);
std::string serialize_ipv4(std::uint32_t address);

using Ipv6Address = std::array<std::uint16_t, 8>;
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input);
std::string serialize_ipv6(const Ipv6Address& address);  // without brackets

}  // namespace shell::url_detail
