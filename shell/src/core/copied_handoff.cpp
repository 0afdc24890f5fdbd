/*
 * Derives a first instance's object names and screens a copied message before decoding it.
 */
#include "core/copied_handoff.hpp"

#include <string_view>

namespace shell::single_instance {

InstanceNames instance_names(const std::string& identifier) {
  return {identifier + "-sic", identifier + "-siw", identifier + "-sim"};
}

std::optional<Handoff> copied_handoff(std::uint64_t id, const void* data, std::size_t size) {
  // Compared at full 64-bit width, so the cast to 32 bits below cannot turn another identifier
  // into an accepted one.
  if (id != kHandoffId && id != kLegacyHandoffId) return std::nullopt;
  if (size > kMaxPayloadSize) return std::nullopt;
  if (size > 0 && data == nullptr) return std::nullopt;
  // A message of zero bytes is still decoded, as an empty payload, even when `data` is null.
  std::string_view payload =
      size == 0 ? std::string_view() : std::string_view(static_cast<const char*>(data), size);
  return decode_payload(static_cast<std::uint32_t>(id), payload);
}

}  // namespace shell::single_instance
