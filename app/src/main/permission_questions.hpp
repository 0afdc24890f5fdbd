#pragma once
// How the studio page's permission requests are put to the user.

#include <string>

#include "shell/core/permissions.hpp"

namespace quillmarch {

// The prompts of the main window: only the studio origin is asked about.
shell::PermissionPrompts permission_prompts(const std::string& studio_origin);

// The question, naming the host and what it asks for.
std::string permission_question(shell::PermissionKind kind, const std::string& host);

}  // namespace quillmarch
