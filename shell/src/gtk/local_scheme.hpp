#pragma once
// The shell's local origin, <scheme>://localhost/, serving the packed local content.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/core/local_content.hpp"

namespace shell {

// `content` may be null: every request then fails as not found. It must outlive the context.
void register_local_scheme(WebKitWebContext* web_context, const std::string& scheme,
                           const LocalContent* content);

}  // namespace shell
