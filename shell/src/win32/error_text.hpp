#pragma once
// The text of a failed Windows call, as the rest of the shell writes system errors.

#include <windows.h>

#include <string>

namespace shell::win32 {

// The system's message for `code` in the user's language, without its line break, then
// " (os error <code>)"; "unknown error" where the system has no message for it.
std::string windows_error_text(DWORD code);

// The system's message for the COM result `result`, as above, then " (HRESULT 0x<8 hex digits>)".
std::string hresult_text(HRESULT result);

}  // namespace shell::win32
