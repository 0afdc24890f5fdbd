#pragma once
// The user's known folders (SHGetKnownFolderPath), as UTF-8.

#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>

namespace shell::win32 {

// The folder `id` names for this user; nothing when the system gives none (or an empty one).
std::optional<std::string> known_folder(const KNOWNFOLDERID& id);

}  // namespace shell::win32
