// The web address parser and address patterns on any bytes. The input is the address, or a
// base address, one byte 0xFF (never part of UTF-8) and the address.
//
// Checked on every address that parses: the serialisation is printable ASCII and parses again
// to itself, and every getter answers. A pattern made from an address of a special scheme
// matches that address, unless the address holds a "*", which a pattern reads as a wildcard;
// for other schemes the pattern rules canonicalise a host as a domain while the address keeps
// it opaque, so the two need not meet.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "shell/core/url.hpp"
#include "shell/core/url_pattern.hpp"

namespace {

void check(const shell::Url& url) {
  for (unsigned char c : url.href())
    if (c < 0x20 || c > 0x7E) std::abort();
  const auto again = shell::Url::parse(url.href());
  if (!again || again->href() != url.href()) std::abort();
  (void)url.protocol(), (void)url.username(), (void)url.password(), (void)url.host();
  (void)url.hostname(), (void)url.port(), (void)url.pathname(), (void)url.search();
  (void)url.hash(), (void)url.origin();
  if (url.is_special() && url.href().find('*') == std::string::npos) {
    const auto pattern = shell::UrlPattern::from_address(url.href());
    if (pattern && !pattern->matches(url)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\xFF');
  std::optional<shell::Url> url;
  if (split == std::string_view::npos) {
    url = shell::Url::parse(bytes);
  } else {
    const auto base = shell::Url::parse(bytes.substr(0, split));
    if (base) check(*base);
    url = shell::Url::parse(bytes.substr(split + 1), base ? &*base : nullptr);
  }
  if (url) check(*url);

  // The studio's own grant pattern judges every address the window is asked to load.
  static const auto studio =
      shell::UrlPattern::from_address("https://studio.quillmarch.com/my-studio/");
  if (!studio) std::abort();
  if (url) (void)studio->matches(*url);
  (void)shell::UrlPattern::from_address(bytes);
  return 0;
}
