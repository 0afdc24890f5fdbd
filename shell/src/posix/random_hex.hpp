#pragma once
// Random text from the kernel's generator (getrandom), for names and secrets no one can guess.

#include <cstddef>
#include <optional>
#include <string>

namespace shell {

// `bytes` random bytes as lowercase hexadecimal (twice as many characters), or nothing when
// the system gave fewer.
std::optional<std::string> random_hex(std::size_t bytes);

}  // namespace shell
