#include "shell/platform/desktop_folder.hpp"

#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include "shell/win32/utf16.hpp"

namespace shell {

Result<std::string> desktop_folder() {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, &path);
  std::string desktop = SUCCEEDED(result) && path != nullptr ? win32::to_utf8(path) : "";
  CoTaskMemFree(path);  // also when the call failed
  if (desktop.empty()) return fail("unknown path");
  return desktop;
}

}  // namespace shell
