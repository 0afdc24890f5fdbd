/*
 * Converts the host of a web address between text and numbers, for IPv4 and IPv6. ends_in_a_number
 * decides whether a name has to be read as IPv4 and parse_ipv4 reads it; both cut the name with
 * split_on_dots and read its parts with parse_ipv4_number. The parsers return nothing on malformed
 * input. The serialisers write one normal form, so different spellings of an address come out
 * alike.
 */
#include "core/url_ip.hpp"

#include <vector>

#include "core/url_percent.hpp"

namespace shell::url_detail {

namespace {

// Numbers past this bound all fail the same way, so larger ones are clamped to it.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

struct Ipv4Number {
  std::uint64_t value;
  bool non_decimal;
};

// Reads hexadecimal after 0x, octal after a leading 0 and decimal otherwise, so 0x10 is 16, 010 is
// 8 and 08 is rejected. A lone 0 is too short for the octal prefix and stays decimal.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  bool non_decimal = false;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
    non_decimal = true;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
    non_decimal = true;
  }
  if (input.empty()) return Ipv4Number{0, true};
  std::uint64_t value = 0;
  for (char c : input) {
    const int digit = hex_digit_value(static_cast<unsigned char>(c));
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Clamping after each digit keeps the value at or below 2^40, so the next multiplication by at
    // most 16 cannot overflow 64 bits.
    if (value > kTooLarge) value = kTooLarge;
  }
  return Ipv4Number{value, non_decimal};
}

// The result has at least one part, because an input without dots, even an empty one, is returned
// whole. Callers rely on this when they call back() unchecked.
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

bool ends_in_a_number(std::string_view ascii) {
  std::vector<std::string_view> parts = split_on_dots(ascii);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view ascii) {
  std::vector<std::string_view> parts = split_on_dots(ascii);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(number->value);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the earlier ones leave. For 1.2.3 the limit is 1 << 16 and
  // the address is 3 + (1 << 24) + (2 << 16), which is 1.2.0.3. The list cannot be empty here,
  // since an empty part has already failed.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  // Index of the first piece after the ::, or -1 while none was seen.
  int compress = -1;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0; };
  const auto at_end = [&] { return pointer >= input.size(); };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (!at_end()) {
    // Also guards the writes to address below, since a :: may itself move the index to 8.
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && !at_end() && is_hex_digit(at(pointer))) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(at(pointer)));
      ++pointer;
      ++length;
    }
    if (!at_end() && at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal start a dotted IPv4 tail, so go back and read them
      // again as decimal. The tail fills two pieces and can start at piece 6 at the latest.
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!at_end()) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (at_end() || !is_ascii_digit(at(pointer))) return std::nullopt;
        while (!at_end() && is_ascii_digit(at(pointer))) {
          const int number = static_cast<int>(at(pointer) - '0');
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!at_end() && at(pointer) == ':') {
      ++pointer;
      if (at_end()) return std::nullopt;
    } else if (!at_end()) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // Moves the pieces after the :: to the end, leaving zeros in the gap. For ::1, compress is 1
    // and one piece follows, so address[1] is swapped into address[7].
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

namespace {

// The first longest run of two or more zero pieces, or -1.
int compressed_piece_index(const Ipv6Address& address) {
  int longest_index = -1;
  // Starting at 1 keeps a single zero piece from being compressed, and the strict comparisons
  // below let the first of two equal runs win.
  int longest_size = 1;
  int found_index = -1;
  int found_size = 0;
  for (int i = 0; i < 8; ++i) {
    if (address[i] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index = -1;
      found_size = 0;
    } else {
      if (found_index == -1) found_index = i;
      ++found_size;
    }
  }
  if (found_size > longest_size) return found_index;
  return longest_index;
}

}  // namespace

std::string serialize_ipv6(const Ipv6Address& address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  const int compress = compressed_piece_index(address);
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // An earlier piece has already written its own colon, so one more completes the pair: 1, six
      // zeros and 2 become "1:" + ":" + "2".
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned value = address[i];
    do {
      piece.insert(piece.begin(), kHex[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out;
}

}  // namespace shell::url_detail
