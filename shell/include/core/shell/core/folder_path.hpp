#pragma once
// Making a folder together with the missing folders above it, the same walk on every system.

#include <functional>
#include <string>

#include "shell/core/result.hpp"

namespace shell {

// `make_one(path)` makes one folder and gives 0 when `path` is a folder now (made, or already
// there), else the system's error number (ENOENT: the folder above is missing);
// `parent_of(path)` names the folder above, empty or `path` itself at the top.
// Walks up to the nearest folder that exists, then makes the missing ones downwards. Fails with
// the system error text of the first folder that could not be made, or of ENOENT when no folder
// above exists.
Result<void> make_folder_path(const std::string& path,
                              const std::function<int(const std::string&)>& make_one,
                              const std::function<std::string(const std::string&)>& parent_of);

}  // namespace shell
