#include "core/download_name.hpp"

#include "core/utf8.hpp"

namespace shell {

namespace {

bool dropped(char32_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;  // control characters
  if (c == '/' || c == '\\') return true;                              // path separators
  // Bidirectional controls can make "txt.exe" look like "exe.txt".
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Where the extension starts: the last dot, unless the name starts with it, or what follows
// is too long to be an extension (then the whole name is the part that gets cut).
std::size_t extension_start(std::string_view name) {
  constexpr std::size_t kMaxExtensionBytes = 32;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
    return name.size();
  return dot;
}

// `stem` + `suffix` + `extension` within kMaxDownloadNameBytes, dropping whole characters
// from the end of `stem`.
std::string fit(std::string_view stem, std::string_view suffix, std::string_view extension) {
  const std::size_t room = kMaxDownloadNameBytes - suffix.size() - extension.size();
  if (stem.size() > room) {
    std::size_t cut = room;
    // Back up to the first byte of a character (not a continuation byte 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem = stem.substr(0, cut);
  }
  std::string out(stem);
  out += suffix;
  out += extension;
  return out;
}

}  // namespace

std::string clean_download_name(std::string_view suggested) {
  std::string kept;
  for (char32_t c : utf8::decode(suggested))
    if (!dropped(c)) utf8::append(kept, c);

  std::size_t begin = kept.find_first_not_of(". ");
  if (begin == std::string::npos) return "download";
  std::size_t end = kept.find_last_not_of(' ') + 1;
  std::string_view name = std::string_view(kept).substr(begin, end - begin);

  const std::size_t ext = extension_start(name);
  return fit(name.substr(0, ext), "", name.substr(ext));
}

std::string numbered_name(std::string_view name, unsigned n) {
  const std::size_t ext = extension_start(name);
  const std::string suffix = n == 0 ? std::string() : " (" + std::to_string(n) + ")";
  return fit(name.substr(0, ext), suffix, name.substr(ext));
}

}  // namespace shell
