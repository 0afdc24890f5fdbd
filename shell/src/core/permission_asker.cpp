#include "core/permission_asker.hpp"

#include <nlohmann/json.hpp>

#include "shell/url.hpp"

namespace shell {

namespace {

// A string, or null; anything else is not the query's answer.
bool read_origin(const nlohmann::json& value, std::optional<std::string>& origin) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  origin = value.get<std::string>();
  return true;
}

}  // namespace

std::optional<AskerFacts> AskerFacts::parse(std::string_view json) {
  const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  auto focus = document.find("focus");
  auto pointer = document.find("pointer");
  auto input = document.find("inputInTop");
  if (focus == document.end() || pointer == document.end() || input == document.end() ||
      !input->is_boolean())
    return std::nullopt;
  AskerFacts facts;
  if (!read_origin(*focus, facts.focus_origin) || !read_origin(*pointer, facts.pointer_origin))
    return std::nullopt;
  facts.input_in_top = input->get<bool>();
  return facts;
}

bool needs_user_input(PermissionKind kind) {
  return kind == PermissionKind::PointerLock || kind == PermissionKind::Clipboard;
}

std::optional<std::string> asking_origin(const std::string& prompts_origin,
                                         const std::string& top_address, const AskerFacts& facts,
                                         std::optional<PermissionKind> kind) {
  const std::optional<Url> page = Url::parse(top_address);
  if (!page || page->origin() != prompts_origin) return std::nullopt;
  if (facts.focus_origin != prompts_origin || facts.pointer_origin != prompts_origin)
    return std::nullopt;
  if (kind && needs_user_input(*kind) && !facts.input_in_top) return std::nullopt;
  return prompts_origin;
}

}  // namespace shell
