#pragma once
// The hand-off as a window message carries it (a copy-data message: a data identifier, a byte
// count and a pointer), judged before a byte of it is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/handoff_message.hpp"

namespace shell::single_instance {

// The names a first instance gives its objects, from the application identifier.
struct InstanceNames {
  std::string window_class;  // identifier + "-sic"
  std::string window_title;  // identifier + "-siw"
  std::string mutex;         // identifier + "-sim"
};
InstanceNames instance_names(const std::string& identifier);

// The hand-off in a copy-data message of identifier `id` with `size` bytes at `data`.
// Nothing, without reading the bytes, for an identifier other than kHandoffId and
// kLegacyHandoffId, for more than kMaxPayloadSize bytes, and for a byte count without bytes
// (a null `data`); otherwise the payload decoded as decode_payload does.
std::optional<Handoff> copied_handoff(std::uint64_t id, const void* data, std::size_t size);

}  // namespace shell::single_instance
