#pragma once
// The file that keeps the answers to permission prompts, "permissions.json" in the
// application's data folder.
//
// Reading gives the file's text, or "" (no answers) when the folder or the file is missing,
// the file is not a regular file (a pipe in its place neither stalls start-up nor streams
// without end; a symbolic link is not followed) or holds more than 1 MiB.
// Writing puts the text whole into "permissions.json.new", flushes it to the disk and renames
// it over the file, so that a crash never leaves half a file. Failure texts:
// "<folder>: <system error>" when the folder cannot be opened, "<folder>/permissions.json:
// <system error>" (or ": failed to write whole buffer") when the file cannot be written or
// renamed; nothing of the new file is left then.

#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

std::string read_permission_file(const std::string& data_folder);
Result<void> write_permission_file(const std::string& data_folder, std::string_view text);

}  // namespace shell
