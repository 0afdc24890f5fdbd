/*
 * POSIX file name rules: length in bytes, no reserved names.
 */
#include "shell/platform/file_names.hpp"

namespace shell {

// In UTF-8, "é" counts as 2.
std::size_t file_name_length(std::string_view name) { return name.size(); }

bool is_reserved_file_name(std::string_view) { return false; }

}  // namespace shell
