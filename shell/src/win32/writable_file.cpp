/*
 * Opens files for writing by name within a folder, writes whole buffers and flushes before
 * closing. Both openers yield a WritableFile for write_all, which close_file then releases;
 * failures come back as Result errors.
 */
#include "shell/platform/writable_file.hpp"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>

#include "shell/core/system_error.hpp"
#include "shell/win32/nt_files.hpp"

namespace shell {

using win32::OpenRequest;

Result<WritableFile> create_file_exclusively(const Folder& folder, const std::string& name) {
  // FILE_CREATE fails when the name exists, so an existing file is neither opened nor truncated.
  auto file =
      win32::open_entry(folder.native(), name,
                        OpenRequest{FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                    FILE_CREATE, FILE_NON_DIRECTORY_FILE});
  SHELL_RETURN_IF_FAILED(file);
  return WritableFile(std::move(*file));
}

Result<WritableFile> open_file_for_append(const Folder& folder, const std::string& name) {
  // Append access alone: every write lands at the end of the file.
  auto file = win32::open_entry(
      folder.native(), name,
      OpenRequest{FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_NON_DIRECTORY_FILE});
  SHELL_RETURN_IF_FAILED(file);
  // Asked of the open handle, not the name, so the answer concerns the very file that would be
  // written.
  auto attributes = win32::attributes_of(file->get());
  SHELL_RETURN_IF_FAILED(attributes);
  if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return win32::fail_reparse_point();
  if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return fail_system(EISDIR);
  return WritableFile(std::move(*file));
}

Result<void> write_all(const WritableFile& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD, so at most 1 GiB goes per call: 2.5 GiB takes at least three.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.native(), bytes.data(), chunk, &written, nullptr))
      return win32::fail_win32(GetLastError());
    // Without progress the span would never shrink and the loop would not end.
    if (written == 0) return fail("failed to write whole buffer");
    bytes = bytes.subspan(written);
  }
  return success();
}

Result<void> close_file(WritableFile& file) {
  OwnedHandle handle(file.release());
  // What the file system keeps back until the close is written out now, so its failure shows.
  if (handle.valid() && !FlushFileBuffers(handle.get())) return win32::fail_win32(GetLastError());
  return success();
}

}  // namespace shell
