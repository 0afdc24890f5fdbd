#pragma once
// Folders worked on from open handles: every name below is one entry of an open folder, looked
// up without following a link (on Windows: a symbolic link, a junction or any other reparse
// point), so that nothing planted on the way leads elsewhere.
//
// Failures give the system error text with its number as shell::Error::system_error, in the
// C library's numbering on both systems (a Windows status is mapped), so callers decide by:
//   ENOENT  nothing has that name (or a level above is missing)
//   EEXIST  the name is taken
//   ELOOP   the entry is a link (Windows: any reparse point) where none is followed
//   ENOTDIR the entry is not a folder where a folder is opened
//   EISDIR  the entry is a folder where a file is opened
//   ENAMETOOLONG  a name longer than kFileNameMaxLength (file_names.hpp)

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/platform/owned_handle.hpp"

namespace shell {

// An open folder, read only, closed with its owner; never inherited by a child process.
class Folder {
 public:
  Folder() = default;
  explicit Folder(OwnedHandle handle) : handle_(std::move(handle)) {}
  NativeHandle native() const { return handle_.get(); }
  bool valid() const { return handle_.valid(); }

 private:
  OwnedHandle handle_;
};

enum class EntryKind {
  Missing,         // nothing has that name (a link whose target is missing, when following)
  PlainDirectory,  // a directory that is not a link
  Link,            // a link, whatever it points to (never when following)
  Other,           // a regular file, a pipe, a device, a socket
};

enum class Follow { No, Yes };

// Classes the entry `name` of `folder`. Only "no such entry" reads as Missing: any other failure
// (no right to look, a loop of links, a file on the way) fails with the system error text.
Result<EntryKind> examine(const Folder& folder, const std::string& name, Follow follow);
// The same for a path, never following its last part.
Result<EntryKind> examine_path(const std::string& path);

// Opens the folder at `path`; its last part is never followed (ELOOP), and a file there fails
// with ENOTDIR.
Result<Folder> open_folder(const std::string& path);
// Opens the folder `name` of `parent` the same way.
Result<Folder> open_folder_at(const Folder& parent, const std::string& name);
// Opens the folder `relative` ("a/b/c", plain names only) below `parent` in one step where the
// system itself refuses every link and every step out of `parent` (Linux: openat2). Gives
// nothing when the system has no such open or it fails for any reason: the caller then walks
// level by level with open_folder_at.
std::optional<Folder> open_folder_beneath(const Folder& parent, const std::string& relative);

// Creates the folder `name` in `parent`; fails with EEXIST when any entry has that name.
Result<void> create_folder_at(const Folder& parent, const std::string& name);
// Creates `path` together with every missing parent, by path. An existing directory, also one
// reached through a link, is success. Fails with the system error text.
Result<void> create_folder_all(const std::string& path);

// Gives the entry `from` of `folder` the name `to` in the same folder, never replacing an
// entry at `to` (a link whose target is missing included): that fails with EEXIST.
Result<void> rename_never_replacing(const Folder& folder, const std::string& from,
                                    const std::string& to);

// Removes the folder `name` of `parent` and everything inside it. Links are removed as
// entries and their targets are never entered; a link or file named `name` itself is removed
// as an entry. Neither the depth of the tree nor the length of its paths is limited. Fails
// with the system error text; whatever was removed before the failure stays removed.
Result<void> remove_tree(const Folder& parent, const std::string& name);

// `folder` and `name` joined by the system's separator ("/" on Linux, "\" on Windows), which
// is not doubled when `folder` ends with one.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace shell
