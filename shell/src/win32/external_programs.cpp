#include "shell/platform/external_programs.hpp"

#include <windows.h>

#include <cctype>

#include "shell/platform/folder.hpp"
#include "shell/platform/process.hpp"
#include "shell/win32/nt_files.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

namespace {

// A scheme of two or more characters and its colon: "C:\..." or "\\host\share" is no address,
// and the handler would start a program found there.
bool starts_with_scheme(const std::string& address) {
  std::size_t i = 0;
  if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  while (i < address.size() && (std::isalnum(static_cast<unsigned char>(address[i])) ||
                                address[i] == '+' || address[i] == '-' || address[i] == '.'))
    ++i;
  return i >= 2 && i < address.size() && address[i] == ':';
}

// A folder of the system (GetSystemDirectoryW, GetWindowsDirectoryW) as UTF-8.
template <class Getter>
Result<std::string> system_folder(Getter getter) {
  wchar_t path[MAX_PATH + 1];
  const UINT length = getter(path, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return win32::fail_win32(GetLastError());
  return win32::to_utf8(std::wstring_view(path, length));
}

}  // namespace

Result<void> open_with_default_handler(const std::string& address) {
  if (!starts_with_scheme(address)) return fail("not an address with a scheme");
  auto system = system_folder(GetSystemDirectoryW);
  SHELL_RETURN_IF_FAILED(system);
  return spawn_detached(
      {join_path(*system, "rundll32.exe"), "url.dll,FileProtocolHandler", address});
}

Result<void> show_in_file_manager(const std::string& folder_path) {
  auto windows = system_folder(GetWindowsDirectoryW);
  SHELL_RETURN_IF_FAILED(windows);
  return spawn_detached({join_path(*windows, "explorer.exe"), folder_path});
}

}  // namespace shell
