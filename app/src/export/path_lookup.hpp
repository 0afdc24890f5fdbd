#pragma once
// The two ways report export looks at a path: following links, and at the entry itself.

#include <string>

#include "shell/result.hpp"

namespace quillmarch::export_ {

enum class EntryKind {
  PlainDirectory,  // a directory that is not a link
  Link,            // a symbolic link, whatever it points to
  Other,           // a regular file, a pipe, a device, a socket
};

// Succeeds when the entry exists and, if it is a link, its final target exists too.
// Fails with the system error text.
shell::Result<void> look_following_links(const std::string& path);
// Classes the entry itself, never following a link. Fails with the system error text.
shell::Result<EntryKind> look_without_following(const std::string& path);

// The same, for `name` inside the directory open as `dirfd`.
shell::Result<void> look_following_links_at(int dirfd, const std::string& name);
shell::Result<EntryKind> look_without_following_at(int dirfd, const std::string& name);

}  // namespace quillmarch::export_
