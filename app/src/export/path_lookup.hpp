#pragma once
// The two ways report export looks at an entry: at the entry itself, and following links.

#include <string>

#include "shell/core/result.hpp"

namespace quillmarch::export_ {

enum class EntryKind {
  Missing,         // nothing has that name (a link whose target is missing, when following)
  PlainDirectory,  // a directory that is not a link
  Link,            // a symbolic link, whatever it points to (never when following)
  Other,           // a regular file, a pipe, a device, a socket
};

// Classes the entry `name` inside the directory open as `dirfd` (AT_FDCWD: `name` is a path),
// never following a link. Only "no such entry" reads as Missing: any other failure (no right
// to look, a loop of links, a file on the way) fails with the system error text.
shell::Result<EntryKind> look_without_following(int dirfd, const std::string& name);

// The same through links: Missing when the entry or a link's final target is missing.
shell::Result<EntryKind> look_following_links(int dirfd, const std::string& name);

}  // namespace quillmarch::export_
