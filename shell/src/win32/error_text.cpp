#include "win32/error_text.hpp"

#include <memory>

#include "shell/win32/utf16.hpp"

namespace shell::win32 {

std::string windows_error_text(DWORD code) {
  struct LocalFreeing {
    void operator()(wchar_t* memory) const { LocalFree(memory); }
  };
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, LocalFreeing> owned(buffer);
  std::wstring message = length == 0 ? std::wstring() : std::wstring(buffer, length);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) message = L"unknown error";
  return to_utf8(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace shell::win32
