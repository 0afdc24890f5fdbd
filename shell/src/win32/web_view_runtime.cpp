#include "shell/win32/web_view_runtime.hpp"

#include <windows.h>

#include "core/web_view_runtime.hpp"
#include "shell/win32/utf16.hpp"

namespace shell::win32 {
namespace {

constexpr const wchar_t* kClientKey =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The text value "pv" of the client key under `root` in the registry view `view`.
std::optional<std::string> recorded_version(HKEY root, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kClientKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> version;
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, L"pv", RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS &&
      size >= sizeof(wchar_t)) {
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, L"pv", RRF_RT_REG_SZ, nullptr, text.data(), &size) ==
        ERROR_SUCCESS) {
      // `size` counts the terminating NUL, which RegGetValue always writes.
      text.resize(size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      version = to_utf8(text);
    }
  }
  RegCloseKey(key);
  return version;
}

}  // namespace

std::optional<std::string> installed_web_view_runtime() {
  // Per machine the installer writes the 32-bit view (WOW6432Node on 64-bit Windows); per
  // user, the user's own key.
  for (auto [root, view] : {std::pair{HKEY_LOCAL_MACHINE, REGSAM{KEY_WOW64_32KEY}},
                            std::pair{HKEY_CURRENT_USER, REGSAM{0}}}) {
    std::optional<std::string> version = recorded_version(root, view);
    if (version && web_view_runtime::names_installed_runtime(*version)) return version;
  }
  return std::nullopt;
}

}  // namespace shell::win32
