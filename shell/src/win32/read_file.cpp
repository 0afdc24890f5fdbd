/*
 * Reads a disk file into memory, at most `max_bytes` of it; a longer file is cut there without
 * notice. A failure to open or read, a directory, or memory running out all give nothing, with no
 * reason attached.
 */
#include "shell/platform/read_file.hpp"

#include <windows.h>

#include <algorithm>
#include <new>

#include "shell/win32/unique_handle.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
  const std::wstring wide = win32::to_utf16(path);
  HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  win32::UniqueHandle file(opened);
  // A disk file only: a pipe or a device neither stalls nor streams without end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  try {
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < max_bytes) {
      DWORD read = 0;
      // Keeps the total within the limit: for 100,000 bytes, full reads ask for 65,536 and then
      // 34,464.
      const auto want = static_cast<DWORD>(std::min(sizeof chunk, max_bytes - bytes.size()));
      if (!ReadFile(file.get(), chunk, want, &read, nullptr)) return std::nullopt;
      // The end is found by reading, not from a size taken earlier, so a file may grow or shrink
      // meanwhile.
      if (read == 0) break;
      bytes.append(chunk, read);
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace shell
