#pragma once
// The addresses a window is built with, the same for every backend.

#include <string>

#include "shell/core/manifest.hpp"
#include "shell/core/result.hpp"

namespace shell {

// A path of the local content as an address of the shell's local origin
// (<local_scheme>://localhost/<path>). Fails with "not a valid path".
Result<std::string> local_address(std::string path, const std::string& local_scheme);

// The local page `path` as an address, or "" when there is no path. Fails with
// "the <what> \"<path>\" is not a valid path".
Result<std::string> optional_local_address(const std::string& path, const std::string& local_scheme,
                                           const std::string& what);

// The address a window starts on: an outside web address as declared, or a path of the local
// content on the shell's local origin. Fails with
// "the start address \"<url>\" of window <label> is not a web address" or
// "the local path \"<url>\" of window <label> is not a valid path".
Result<std::string> start_address(const WindowDecl& decl, const std::string& local_scheme);

}  // namespace shell
