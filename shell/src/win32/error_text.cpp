/*
 * Turns Windows error codes and COM results into UTF-8 text. Both go through one lookup that
 * fetches and trims the system's message, then each appends its code in its own notation.
 */
#include "win32/error_text.hpp"

#include <cstdio>
#include <memory>

#include "shell/win32/utf16.hpp"

namespace shell::win32 {

namespace {

// The system's message for `code`, "unknown error" where it has none.
std::string system_message(DWORD code) {
  struct LocalFreeing {
    void operator()(wchar_t* memory) const { LocalFree(memory); }
  };
  wchar_t* buffer = nullptr;
  // The system allocates the text and writes its address into `buffer`, hence the cast.
  // Placeholders such as %1 stay as they are, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, LocalFreeing> owned(buffer);
  std::wstring message = length == 0 ? std::wstring() : std::wstring(buffer, length);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) message = L"unknown error";
  return to_utf8(message);
}

}  // namespace

std::string windows_error_text(DWORD code) {
  return system_message(code) + " (os error " + std::to_string(code) + ")";
}

std::string hresult_text(HRESULT result) {
  char number[16];
  // Ten characters and the NUL fit: E_FAIL gives 0x80004005.
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(result));
  return system_message(static_cast<DWORD>(result)) + " (HRESULT " + number + ")";
}

}  // namespace shell::win32
