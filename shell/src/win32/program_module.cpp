/*
 * Loads the first candidate module found beside the program and returns the address of one
 * function in it. Only a candidate whose file attributes cannot be read is passed over; one that
 * is there but fails to load or lacks the entry ends the search with an error.
 */
#include "shell/platform/program_module.hpp"

#include <windows.h>

#include "shell/win32/utf16.hpp"
#include "win32/error_text.hpp"

namespace shell {

namespace {

// The folder of the running program, with its final '\'.
Result<std::wstring> program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return fail("the program's own path: " + win32::windows_error_text(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // A returned length equal to the buffer's size means the path was cut, so the buffer doubles:
    // 260, 520, 1040.
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L'\\') + 1);
  return path;
}

}  // namespace

Result<void*> load_program_module_entry(const std::vector<std::string>& candidates,
                                        const std::string& entry) {
  // The last line relies on this too, as it calls front().
  if (candidates.empty()) return fail("no module was named");
  Result<std::wstring> folder = program_folder();
  SHELL_RETURN_IF_FAILED(folder);
  for (const std::string& candidate : candidates) {
    std::wstring path = *folder + win32::to_utf16(candidate);
    // LoadLibraryExW needs backslashes: "lib/a.dll" becomes "lib\a.dll".
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    // What the module loads in turn comes from its own folder and the system's, never from
    // the working folder.
    HMODULE module = LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
      return fail("the module " + candidate + ": " + win32::windows_error_text(GetLastError()));
    FARPROC function = GetProcAddress(module, entry.c_str());
    if (function == nullptr)
      return fail("the module " + candidate + " has no " + entry + ": " +
                  win32::windows_error_text(GetLastError()));
    // The module stays loaded on return; freeing it would leave this address dangling.
    return reinterpret_cast<void*>(function);
  }
  return fail("the module " + candidates.front() + " is missing");
}

}  // namespace shell
