#pragma once
// The rules of the system's file names beyond "one entry in one folder" (shell/core/file_name.hpp).

#include <cstddef>
#include <string_view>

namespace shell {

// The longest name of one folder entry, in the units of file_name_length.
inline constexpr std::size_t kFileNameMaxLength = 255;

// The length of the UTF-8 name `name` as the file system counts it: bytes on Linux, UTF-16
// units on Windows (a character beyond the Basic Multilingual Plane is two).
std::size_t file_name_length(std::string_view name);

// Whether the system keeps `name` from being an ordinary file name. Linux: never. Windows: a
// device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, also with an extension or
// trailing spaces: "nul.txt", "COM1 "), a name ending in a dot or a space, or one with a
// character Windows refuses in names (< > " | ? * and control characters).
bool is_reserved_file_name(std::string_view name);

}  // namespace shell
