#include "main/device_identity.hpp"

namespace quillmarch {

std::optional<std::string> load_device_identity() { return std::nullopt; }

shell::Result<std::optional<std::string>> device_seeding_script(const shell::WindowDecl&) {
  return std::optional<std::string>();
}

}  // namespace quillmarch
