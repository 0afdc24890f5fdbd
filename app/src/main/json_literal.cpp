#include "main/json_literal.hpp"

#include <nlohmann/json.hpp>

namespace quillmarch {

shell::Result<std::string> json_string_literal(std::string_view text) {
  // The library's compact output escapes exactly the quote, the backslash and the controls
  // below U+0020 (with the short forms where JSON has them and lower-case hex otherwise) and
  // keeps non-ASCII text as it is; it refuses text that is not valid UTF-8.
  try {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return shell::fail(std::string("cannot write a JSON string literal: ") + e.what());
  } catch (const std::bad_alloc&) {
    return shell::fail("cannot write a JSON string literal: out of memory");
  }
}

}  // namespace quillmarch
