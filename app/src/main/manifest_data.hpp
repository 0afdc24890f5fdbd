#pragma once
// The application manifest of Quillmarch Studio, as built into the program.

#include <string_view>

namespace quillmarch {

// The JSON text of app/manifest.json.in with the studio origin filled in.
std::string_view manifest_json();

}  // namespace quillmarch
