#pragma once
// Reading a whole file into memory: read_whole_file (shell/platform/read_file.hpp), and the same
// from an open folder.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "shell/platform/read_file.hpp"

namespace shell {

// The same as read_whole_file for the entry `name` of the open folder `folder`; a symbolic
// link there is not followed (nothing is read).
std::optional<std::string> read_whole_file_at(
    int folder, const std::string& name,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace shell
