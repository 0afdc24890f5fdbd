#pragma once
// Writing a whole buffer to a descriptor.

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

// Writes every byte of `bytes` to `fd`, going on after short writes and interruptions.
// Failure texts: the system error of the write (system_error_text); "failed to write whole
// buffer" when a write accepts nothing.
Result<void> write_all(int fd, std::span<const std::uint8_t> bytes);

inline Result<void> write_all(int fd, std::string_view text) {
  return write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace shell
