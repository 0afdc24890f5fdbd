#pragma once
// Base64 (RFC 4648, the standard alphabet, with padding), decoded strictly: the command bridge
// carries large byte arrays this way and takes nothing but the canonical form.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace shell {

// The bytes of `text`, or nothing when it is not canonical base64: a length that is not a
// multiple of four, a character outside the alphabet, padding anywhere but at the end, or
// bits set in the unused part of the last character.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace shell
