#pragma once
// The rules for the path of one file inside a report.

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace quillmarch::export_ {

// A relative path of plain names joined by "/": not empty, no backslash, colon or NUL, and no
// part that is empty, "." or "..", nor one the system reserves (shell/platform/file_names.hpp;
// Windows: "CON", "nul.txt", "a." ...). Fails with "Недопустимый путь к файлу результата".
shell::Result<void> validate_piece_path(std::string_view file);

// The "/"-separated parts of a path that passed validate_piece_path.
std::vector<std::string> piece_path_parts(std::string_view file);

}  // namespace quillmarch::export_
