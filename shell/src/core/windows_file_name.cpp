/*
 * Decides whether Windows would refuse or reinterpret a file name. Cheap tests of the last
 * character and of forbidden characters come first; then the part before the first full stop is
 * compared with the device names.
 */
#include "shell/core/windows_file_name.hpp"

#include <array>
#include <cctype>

namespace shell {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for negative values, which bytes above 0x7F can be
  // where char is signed.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool is_device_name(std::string_view word) {
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (auto device : kPlain)
    if (equals_ignoring_case(word, device)) return true;
  if (word.size() < 4) return false;
  const std::string_view stem = word.substr(0, 3);
  if (!equals_ignoring_case(stem, "COM") && !equals_ignoring_case(stem, "LPT")) return false;
  const std::string_view number = word.substr(3);
  // One byte after the stem must be a digit, so "com1" matches and "com10" does not. The
  // superscript digits take two bytes each and therefore need the comparison below.
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  // The superscript digits, in UTF-8.
  return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

}  // namespace

bool is_windows_reserved_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.back() == '.' || name.back() == ' ') return true;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x01 && byte <= 0x1F) ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return true;
  }
  // The device is named by the part before the first full stop, spaces at its end left out.
  std::string_view word = name.substr(0, name.find('.'));
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  // "nul .tar.gz" is cut to "nul " and then "nul", which matches; ".txt" leaves an empty word,
  // which does not.
  return is_device_name(word);
}

}  // namespace shell
