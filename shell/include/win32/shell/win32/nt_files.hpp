#pragma once
// Files and folders opened by name below an open folder handle with NtCreateFile
// (OBJECT_ATTRIBUTES.RootDirectory), the reparse point itself rather than its target
// (FILE_OPEN_REPARSE_POINT) unless told otherwise: the Win32 layer's one way to name an entry.

#include <windows.h>

#include <string>

#include "shell/core/result.hpp"
#include "shell/win32/unique_handle.hpp"

namespace shell::win32 {

// One plain name: not empty, not "." or "..", no "\" "/" or ":" (a stream), at most 255 UTF-16
// units. Fails with EINVAL (ENAMETOOLONG for a long name) before the system is asked.
Result<std::wstring> entry_name(const std::string& name);

struct OpenRequest {
  ACCESS_MASK access;
  ULONG disposition;    // FILE_OPEN, FILE_CREATE
  ULONG options;        // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE, ...
  bool follow = false;  // open the target of a reparse point instead of the point
};

// Opens `name` of the folder `root` for synchronous use, shared for reading, writing and
// deleting. Failures in the C library's numbering (see shell/platform/folder.hpp).
Result<UniqueHandle> open_entry(HANDLE root, const std::string& name, const OpenRequest& request);

// The attributes of an open file (FILE_ATTRIBUTE_*).
Result<DWORD> attributes_of(HANDLE file);

// The failure for an NTSTATUS and for a Win32 error code: the C library's number and text
// where there is one (ENOENT, EEXIST, ...), else EIO with the system's own message.
Error fail_status(LONG status);
Error fail_win32(DWORD error);
// The failure for an entry that is a reparse point where none is followed: ELOOP.
Error fail_reparse_point();

}  // namespace shell::win32
