#pragma once
// Forgiving UTF-8: text from the outside world made valid without losing the rest of it.

#include <string>
#include <string_view>

namespace shell {

// Returns `bytes` as valid UTF-8: each ill-formed part (the longest prefix of a valid
// sequence, or a single stray byte) becomes U+FFFD; everything else is kept as it was.
std::string repair_utf8(std::string_view bytes);

}  // namespace shell
