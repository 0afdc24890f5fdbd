/*
 * Looks up identity.identifier in the built-in manifest, giving an empty string as soon as a level
 * is absent or has the wrong type.
 */
#include "main/application_identifier.hpp"

#include <nlohmann/json.hpp>

#include "main/manifest_data.hpp"

namespace quillmarch {

std::string application_identifier() {
  // With exceptions off, broken JSON gives a discarded value, which fails is_object() below.
  auto manifest = nlohmann::json::parse(manifest_json(), nullptr, false);
  if (!manifest.is_object() || !manifest.contains("identity")) return {};
  const auto& identity = manifest["identity"];
  if (!identity.is_object() || !identity.contains("identifier")) return {};
  const auto& identifier = identity["identifier"];
  return identifier.is_string() ? identifier.get<std::string>() : std::string();
}

}  // namespace quillmarch
