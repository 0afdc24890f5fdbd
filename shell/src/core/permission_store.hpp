#pragma once
// The user's answers to permission prompts, per origin and kind, as one JSON document:
//   {"https://studio.example": {"notifications": true, "camera": false}}
// A document that does not parse, or entries of the wrong type, count as no answer.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/permissions.hpp"

namespace shell {

std::string_view permission_name(PermissionKind kind);

class PermissionStore {
 public:
  static PermissionStore parse(std::string_view json);
  std::string serialize() const;

  std::optional<bool> answer(const std::string& origin, PermissionKind kind) const;
  void remember(const std::string& origin, PermissionKind kind, bool allowed);

 private:
  std::map<std::string, std::map<std::string, bool>> answers_;
};

}  // namespace shell
