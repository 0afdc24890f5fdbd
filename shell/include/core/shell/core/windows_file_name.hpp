#pragma once
// Names that Windows keeps from being ordinary file names.

#include <string_view>

namespace shell {

// True for a name Windows reads as a device or cannot keep as written: the device names CON,
// PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with the digits ¹ ² ³), CONIN$ and CONOUT$, in any
// case, also followed by spaces or by an extension ("nul.txt", "COM1 .log"); a name ending in
// a full stop or a space; and a name with a character Windows refuses in names: < > : " / \ |
// ? * or a control character (U+0001-U+001F).
bool is_windows_reserved_name(std::string_view name);

}  // namespace shell
