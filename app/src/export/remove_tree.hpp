#pragma once
// Removing a folder tree without ever following a link.

#include <string>

#include "shell/core/result.hpp"

namespace quillmarch::export_ {

// Removes the folder `name` inside the folder open as `dirfd` and everything inside it. Links
// are removed as entries and their targets are never entered; a link or file named `name`
// itself is removed as an entry.
// Works from directory descriptors without recursion, holding a few descriptors at a time,
// so neither the depth of the tree nor the length of its paths is limited. Fails with the
// system error text; whatever was removed before the failure stays removed.
shell::Result<void> remove_tree(int dirfd, const std::string& name);

}  // namespace quillmarch::export_
