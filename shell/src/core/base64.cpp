/*
 * Decodes padded Base64 strictly: the result is the complete bytes or nothing, never a partial
 * output. Full groups of four characters run through a fast loop, and a padded last group is
 * handled apart. Both rely on the table's marker for characters outside the alphabet.
 */
#include "core/base64.hpp"

#include <array>

namespace shell {

namespace {

// Real values are 0 to 63, so bit 0x80 is set only by this marker.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

// The cast keeps characters above 0x7F from becoming negative indexes where char is signed.
std::uint32_t sextet(char c) { return kTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so size() - 2 is in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> out(text.size() / 4 * 3 - padding);
  const std::size_t full_groups = padding == 0 ? text.size() / 4 : text.size() / 4 - 1;
  const char* in = text.data();
  std::uint8_t* dst = out.data();
  // Any invalid character sets a high bit that survives the OR of the group.
  for (std::size_t g = 0; g < full_groups; ++g, in += 4, dst += 3) {
    // "=" is not in the table, so padding anywhere but at the end is refused as invalid.
    const std::uint32_t a = sextet(in[0]), b = sextet(in[1]), c = sextet(in[2]), d = sextet(in[3]);
    if ((a | b | c | d) & 0x80) return std::nullopt;
    const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
    dst[0] = static_cast<std::uint8_t>(bits >> 16);
    dst[1] = static_cast<std::uint8_t>(bits >> 8);
    dst[2] = static_cast<std::uint8_t>(bits);
  }
  if (padding == 0) return out;

  // The last group: "xx==" carries one byte, "xxx=" two; the unused low bits must be zero.
  const std::uint32_t a = sextet(in[0]), b = sextet(in[1]);
  const std::uint32_t c = padding == 2 ? 0 : sextet(in[2]);
  if ((a | b | c) & 0x80) return std::nullopt;
  const std::uint32_t bits = a << 18 | b << 12 | c << 6;
  dst[0] = static_cast<std::uint8_t>(bits >> 16);
  if (padding == 1) dst[1] = static_cast<std::uint8_t>(bits >> 8);
  // "TQ==" gives bits 0x4D0000 and decodes to 0x4D; "TR==" gives 0x4D1000, whose leftover 0x1000
  // gets it refused. Otherwise both would decode to the same byte.
  const std::uint32_t unused = padding == 2 ? (bits & 0xFFFF) : (bits & 0xFF);
  if (unused != 0) return std::nullopt;
  return out;
}

}  // namespace shell
