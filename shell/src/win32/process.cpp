#include "shell/platform/process.hpp"

#include <windows.h>

#include <cerrno>

#include "shell/core/command_line.hpp"
#include "shell/core/system_error.hpp"
#include "shell/win32/nt_files.hpp"
#include "shell/win32/unique_handle.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

Result<void> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return fail_system(EINVAL);
  const std::wstring program = win32::to_utf16(argv[0]);
  std::wstring command_line = win32::to_utf16(quote_command_line(argv));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program by its full path, so no search of the current or the program's folder can put
  // another in its place; no handle of ours inherited.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
    return win32::fail_win32(GetLastError());
  // Never waited for: nothing of it is kept.
  win32::UniqueHandle(process.hThread).reset();
  win32::UniqueHandle(process.hProcess).reset();
  return success();
}

}  // namespace shell
