#include <windows.h>

#include <cerrno>
#include <vector>

#include "shell/platform/folder.hpp"
#include "shell/win32/nt_files.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

using win32::OpenRequest;

namespace {

constexpr ACCESS_MASK kLevelAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | DELETE;

struct Entry {
  std::string name;
  bool plain_folder;  // a folder that is no reparse point: to be emptied first
};

// One folder on the way down, open with the right to delete it, and its subfolders still to be
// emptied and removed.
struct Level {
  OwnedHandle handle;
  std::vector<std::string> subfolders;
};

// Every entry of the open folder, read in full before anything is removed.
Result<std::vector<Entry>> list_entries(HANDLE folder) {
  std::vector<Entry> entries;
  alignas(8) unsigned char buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NO_MORE_FILES) return entries;
      return win32::fail_win32(error);
    }
    kind = FileFullDirectoryInfo;
    for (auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer);;
         info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(
             reinterpret_cast<const unsigned char*>(info) + info->NextEntryOffset)) {
      const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        const bool plain_folder = (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                  !(info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        entries.push_back(Entry{win32::to_utf8(name), plain_folder});
      }
      if (info->NextEntryOffset == 0) break;
    }
  }
}

// Marks the open entry for deletion: gone from its folder at once where the system can
// (POSIX semantics), else when its last handle closes.
Result<void> delete_open_entry(HANDLE entry) {
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE |
                                 FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  // FileDispositionInfoEx (21), which MinGW names only for newer targets than ours.
  if (SetFileInformationByHandle(entry, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &posix,
                                 sizeof posix))
    return success();
  FILE_DISPOSITION_INFO plain{TRUE};
  if (SetFileInformationByHandle(entry, FileDispositionInfo, &plain, sizeof plain))
    return success();
  return win32::fail_win32(GetLastError());
}

// Removes the entry `name` of `folder` itself, a reparse point as the point, never its target.
Result<void> remove_entry(HANDLE folder, const std::string& name) {
  auto entry =
      win32::open_entry(folder, name, OpenRequest{DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0});
  if (!entry) {
    if (entry.system_error() == ENOENT) return success();
    return std::move(entry).take_error();
  }
  return delete_open_entry(entry->get());
}

// Opens the folder `name` of `parent` to empty it; a reparse point or a file there gives
// nothing (the caller removes the entry itself).
Result<std::optional<OwnedHandle>> open_level(HANDLE parent, const std::string& name) {
  auto handle =
      win32::open_entry(parent, name, OpenRequest{kLevelAccess, FILE_OPEN, FILE_DIRECTORY_FILE});
  if (!handle) {
    if (handle.system_error() == ENOTDIR) return std::optional<OwnedHandle>();
    return std::move(handle).take_error();
  }
  auto attributes = win32::attributes_of(handle->get());
  SHELL_RETURN_IF_FAILED(attributes);
  if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::optional<OwnedHandle>();
  return std::optional<OwnedHandle>(std::move(*handle));
}

// Removes every entry of the open folder that is not a plain folder and gives the names of
// its subfolders.
Result<std::vector<std::string>> remove_entries_but_folders(HANDLE folder) {
  auto entries = list_entries(folder);
  SHELL_RETURN_IF_FAILED(entries);
  std::vector<std::string> subfolders;
  for (auto& entry : *entries) {
    if (entry.plain_folder) {
      subfolders.push_back(std::move(entry.name));
      continue;
    }
    auto removed = remove_entry(folder, entry.name);
    SHELL_RETURN_IF_FAILED(removed);
  }
  return subfolders;
}

}  // namespace

// Each level stays open from its parent down, so the walk never goes by a path and never
// climbs: a folder moved meanwhile is emptied where it is now, and nothing outside is reached.
Result<void> remove_tree(const Folder& parent, const std::string& name) {
  auto top = open_level(parent.native(), name);
  SHELL_RETURN_IF_FAILED(top);
  if (!*top) return remove_entry(parent.native(), name);

  std::vector<Level> levels;
  {
    auto subfolders = remove_entries_but_folders((*top)->get());
    SHELL_RETURN_IF_FAILED(subfolders);
    levels.push_back(Level{std::move(**top), std::move(*subfolders)});
  }
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.subfolders.empty()) {
      auto removed = delete_open_entry(level.handle.get());
      SHELL_RETURN_IF_FAILED(removed);
      levels.pop_back();  // closing the handle lets the folder go
      continue;
    }
    std::string child_name = std::move(level.subfolders.back());
    level.subfolders.pop_back();
    auto child = open_level(level.handle.get(), child_name);
    if (!child) {
      if (child.system_error() == ENOENT) continue;
      return std::move(child).take_error();
    }
    if (!*child) {
      // Replaced by a reparse point or a file since the folder was read: remove the entry.
      auto removed = remove_entry(level.handle.get(), child_name);
      SHELL_RETURN_IF_FAILED(removed);
      continue;
    }
    auto subfolders = remove_entries_but_folders((*child)->get());
    SHELL_RETURN_IF_FAILED(subfolders);
    levels.push_back(Level{std::move(**child), std::move(*subfolders)});
  }
  return success();
}

}  // namespace shell
