#pragma once
// Reading a whole file into memory.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace shell {

// The content of the regular file at `path`, opened read only and without blocking (a pipe put
// in the file's place neither stalls nor streams without end); reading stops after `max_bytes`.
// Nothing when the file cannot be opened or read, is not a regular file, or memory runs out.
std::optional<std::string> read_whole_file(
    const std::string& path, std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace shell
