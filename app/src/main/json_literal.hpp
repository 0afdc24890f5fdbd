#pragma once
// JSON string literals for texts placed inside page scripts.

#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace quillmarch {

// `text` in double quotes, with '"' and '\' escaped, \b \t \n \f \r for those controls,
// \u00xx (lower-case hex) for the other characters below U+0020, everything else (the slash
// and non-ASCII characters included) unchanged. Fails when `text` is not valid UTF-8.
shell::Result<std::string> json_string_literal(std::string_view text);

}  // namespace quillmarch
