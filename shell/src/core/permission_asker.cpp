/*
 * Decides which origin, if any, a permission request is judged for, from the top document's
 * address and the input facts read from JSON. Each failed test ends in nothing, so a caller gets
 * either the prompts' origin or a refusal.
 */
#include "core/permission_asker.hpp"

#include <nlohmann/json.hpp>

#include "shell/core/url.hpp"

namespace shell {

std::optional<InputFacts> InputFacts::parse(std::string_view json) {
  const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  auto input = document.find("inputInTop");
  auto frame = document.find("inFrame");
  // Both facts must be there as booleans: a missing one is not taken as false.
  if (input == document.end() || frame == document.end() || !input->is_boolean() ||
      !frame->is_boolean())
    return std::nullopt;
  return InputFacts{input->get<bool>(), frame->get<bool>()};
}

bool needs_user_input(PermissionKind kind) {
  return kind == PermissionKind::PointerLock || kind == PermissionKind::Clipboard;
}

std::optional<std::string> asking_origin(const std::string& prompts_origin,
                                         const std::string& top_address, const InputFacts& facts,
                                         std::optional<PermissionKind> kind) {
  const std::optional<Url> page = Url::parse(top_address);
  if (!page || page->origin() != prompts_origin) return std::nullopt;
  if (facts.in_frame) return std::nullopt;
  // A request without a kind skips this test, but not the two above.
  if (kind && needs_user_input(*kind) && !facts.input_in_top) return std::nullopt;
  return prompts_origin;
}

}  // namespace shell
