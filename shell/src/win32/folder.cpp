/*
 * Opens, examines, creates and renames folders, mostly through open handles. Given a Folder, the
 * functions name an entry relative to its handle; given a path, they start from the path itself. A
 * handle becomes a Folder only after its own attributes have been read, so the check concerns the
 * very object opened and a reparse point is refused. Failures carry an errno that decides what
 * happens next: ENOENT, for instance, becomes EntryKind::Missing.
 */
#include "shell/platform/folder.hpp"

#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "shell/core/folder_path.hpp"
#include "shell/core/system_error.hpp"
#include "shell/win32/nt_files.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

using win32::attributes_of;
using win32::fail_status;
using win32::fail_win32;
using win32::open_entry;
using win32::OpenRequest;

namespace {

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// The reparse test comes first because a junction or directory symlink carries both attributes and
// must count as a Link.
EntryKind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::PlainDirectory;
  return EntryKind::Other;
}

// A handle opened on the entry itself, with the entry's `attributes`, is a folder only when it
// is no reparse point.
Result<Folder> as_plain_folder(OwnedHandle handle, Result<DWORD> attributes) {
  SHELL_RETURN_IF_FAILED(attributes);
  if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return win32::fail_reparse_point();
  if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail_system(ENOTDIR);
  return Folder(std::move(handle));
}

Result<OwnedHandle> open_path(const std::string& path, DWORD access) {
  const std::wstring wide = win32::to_utf16(path);
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory.
  // FILE_FLAG_OPEN_REPARSE_POINT concerns the last part of the path only; links in earlier parts
  // are still followed.
  HANDLE handle = CreateFileW(
      wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail_win32(GetLastError());
  return OwnedHandle(handle);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Examples: "C:\a\b\" gives "C:\a", "C:\a" gives "C:\", "\a" gives "\", and a name without a
// separator gives an empty string.
std::string parent_of(std::string path) {
  while (path.size() > 1 && is_separator(path.back())) path.pop_back();
  std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  // "C:\x" has the parent "C:\", which is its own parent.
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// 0 when `path` is a directory now (made here or already there), else the errno of creating it.
int make_one_folder(const std::string& path) {
  const std::wstring wide = win32::to_utf16(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
  // Taken at once, before GetFileAttributesW can overwrite the thread's last error.
  const Error error = fail_win32(GetLastError());
  // Asked after the failed creation rather than before it, so a folder that another process makes
  // in between still counts as success.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return error.system_error;
}

}  // namespace

namespace {

// What an entry opened without following is; a missing one is no failure.
Result<EntryKind> kind_of_opened(Result<OwnedHandle> entry) {
  if (!entry) {
    if (entry.system_error() == ENOENT) return EntryKind::Missing;
    return std::move(entry).take_error();
  }
  auto attributes = attributes_of(entry->get());
  SHELL_RETURN_IF_FAILED(attributes);
  return kind_of(*attributes);
}

}  // namespace

// With Follow::Yes a link's target is what gets opened and classified; otherwise the link itself
// is, which gives EntryKind::Link.
Result<EntryKind> examine(const Folder& folder, const std::string& name, Follow follow) {
  return kind_of_opened(
      open_entry(folder.native(), name,
                 OpenRequest{FILE_READ_ATTRIBUTES, FILE_OPEN, 0, follow == Follow::Yes}));
}

Result<EntryKind> examine_path(const std::string& path) {
  return kind_of_opened(open_path(path, FILE_READ_ATTRIBUTES));
}

Result<Folder> open_folder(const std::string& path) {
  auto handle = open_path(path, kFolderAccess);
  SHELL_RETURN_IF_FAILED(handle);
  // Read in a statement of its own: inside the call below, the handle could already have been
  // moved from, as the order of arguments is unspecified.
  auto attributes = attributes_of(handle->get());
  return as_plain_folder(std::move(*handle), std::move(attributes));
}

Result<Folder> open_folder_at(const Folder& parent, const std::string& name) {
  // FILE_DIRECTORY_FILE makes the system itself turn down a plain file; refusing a reparse point
  // is left to as_plain_folder.
  auto handle =
      open_entry(parent.native(), name, OpenRequest{kFolderAccess, FILE_OPEN, FILE_DIRECTORY_FILE});
  SHELL_RETURN_IF_FAILED(handle);
  auto attributes = attributes_of(handle->get());
  return as_plain_folder(std::move(*handle), std::move(attributes));
}

// A name of several levels would pass reparse points on the way: always walked level by level.
std::optional<Folder> open_folder_beneath(const Folder&, const std::string&) {
  return std::nullopt;
}

// FILE_CREATE fails with EEXIST when the name is taken, so success means that this very call made
// the folder.
Result<void> create_folder_at(const Folder& parent, const std::string& name) {
  auto made = open_entry(parent.native(), name,
                         OpenRequest{FILE_LIST_DIRECTORY, FILE_CREATE, FILE_DIRECTORY_FILE});
  SHELL_RETURN_IF_FAILED(made);
  return success();
}

Result<void> create_folder_all(const std::string& path) {
  return make_folder_path(path, make_one_folder, parent_of);
}

Result<void> rename_never_replacing(const Folder& folder, const std::string& from,
                                    const std::string& to) {
  // Checked like any entry name: a separator in it could otherwise move the entry to another
  // folder.
  auto target = win32::entry_name(to);
  SHELL_RETURN_IF_FAILED(target);
  // Renaming needs the DELETE right on the entry itself; options of 0 accept a file and a folder
  // alike.
  auto entry = open_entry(folder.native(), from, OpenRequest{DELETE, FILE_OPEN, 0});
  SHELL_RETURN_IF_FAILED(entry);

  // FILE_RENAME_INFORMATION: the new name relative to RootDirectory, never replacing.
  struct RenameInformation {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength;
    WCHAR FileName[1];
  };
  const std::size_t name_bytes = target->size() * sizeof(wchar_t);
  // The struct declares a single character, so the size is the offset of FileName plus the name.
  // In a 64-bit build "ab" takes 20 + 4 + 2 = 26 bytes, and a one-character name still fills the
  // struct's 24.
  std::vector<std::byte> buffer(offsetof(RenameInformation, FileName) + name_bytes +
                                sizeof(wchar_t));
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  // An existing `to` thus fails the call with EEXIST.
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = folder.native();
  // Counts bytes, not characters, and leaves out the spare last character, which stays zero.
  info->FileNameLength = static_cast<ULONG>(name_bytes);
  std::copy(target->begin(), target->end(), info->FileName);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      NtSetInformationFile(entry->get(), &io, info, static_cast<ULONG>(buffer.size()),
                           static_cast<FILE_INFORMATION_CLASS>(10 /* FileRenameInformation */));
  if (!NT_SUCCESS(status)) return fail_status(status);
  return success();
}

// Adds a backslash only where the folder does not end in a separator: "C:\" and "x" give "C:\x",
// and so do "C:" and "x".
std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || !is_separator(path.back())) path += '\\';
  path += name;
  return path;
}

}  // namespace shell
