#pragma once
// UTF-8 inside the program, UTF-16 at the Windows API edge.

#include <string>
#include <string_view>

namespace shell::win32 {

// Each ill-formed UTF-8 sequence (its maximal part) becomes U+FFFD.
std::wstring to_utf16(std::string_view utf8);
// Each unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace shell::win32
