/*
 * Gathers the process's arguments and working folder, both converted from UTF-16 to UTF-8, into
 * one Handoff. A system call that fails leaves its part empty.
 */
#include "win32/current_launch.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>

#include "shell/win32/utf16.hpp"

namespace shell::win32 {
namespace {

std::string working_folder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return {};
    // Too small: `length` is the size needed, the terminating NUL included.
    if (length >= folder.size()) {
      // If 260 characters were offered and 300 are needed, the next call gets 300 and returns 299,
      // which passes the test.
      folder.resize(length);
      continue;
    }
    folder.resize(length);
    return to_utf8(folder);
  }
}

std::vector<std::string> arguments() {
  struct LocalFreeing {
    void operator()(wchar_t** memory) const { LocalFree(memory); }
  };
  int count = 0;
  // One block holds the pointer array and its strings, so a single LocalFree releases both.
  std::unique_ptr<wchar_t*, LocalFreeing> split(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!split) return {};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(to_utf8(split.get()[i]));
  return args;
}

}  // namespace

single_instance::Handoff current_launch() { return {arguments(), working_folder()}; }

}  // namespace shell::win32
