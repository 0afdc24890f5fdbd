#include "shell/win32/known_folder.hpp"

#include <shlobj.h>

#include <memory>

#include "shell/win32/utf16.hpp"

namespace shell::win32 {

std::optional<std::string> known_folder(const KNOWNFOLDERID& id) {
  struct CoTaskMemFreeing {
    void operator()(wchar_t* memory) const { CoTaskMemFree(memory); }
  };
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  // The caller frees the buffer even when the call fails.
  std::unique_ptr<wchar_t, CoTaskMemFreeing> owned(path);
  if (FAILED(result) || path == nullptr || *path == L'\0') return std::nullopt;
  return to_utf8(path);
}

}  // namespace shell::win32
