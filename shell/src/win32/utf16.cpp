#include "win32/utf16.hpp"

#include "core/utf8.hpp"

namespace shell::win32 {

static_assert(sizeof(wchar_t) == 2, "the Windows API's wide characters are UTF-16 units");

std::wstring to_utf16(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (char32_t c : utf8::decode(utf8)) {
    if (c < 0x10000) {
      out.push_back(static_cast<wchar_t>(c));
    } else {
      c -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

std::string to_utf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
      const char32_t next = static_cast<char16_t>(utf16[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    const bool lone_surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    utf8::append(out, lone_surrogate ? utf8::kReplacement : unit);
  }
  return out;
}

}  // namespace shell::win32
