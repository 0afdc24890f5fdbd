#pragma once
// UTF-8 inside, UTF-16 at the edge of the Windows API: the two conversions, each forgiving.

#include <string>
#include <string_view>

namespace shell::win32 {

// `utf8` as UTF-16; each ill-formed part becomes U+FFFD, as repair_utf8 finds them.
std::wstring to_utf16(std::string_view utf8);

// `utf16` as UTF-8; each unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace shell::win32
