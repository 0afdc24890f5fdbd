#pragma once
// Whether a text can stand as one file name.

#include <string_view>

namespace shell {

// Not empty, not "." or "..", and no "/" or NUL: a name that stays one entry in one folder.
inline bool can_name_a_file(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace shell
