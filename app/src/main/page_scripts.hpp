#pragma once
// The page scripts this program adds to the main window itself.

#include <string>
#include <string_view>

namespace quillmarch {

// Sets window.__QUILLMARCH_REPORT_EXPORT__ and window.__QUILLMARCH_SHELL__ to true in a
// document whose origin is exactly `studio_origin` and whose path is exactly "/my-studio/".
std::string shell_flags_script(std::string_view studio_origin);

}  // namespace quillmarch
