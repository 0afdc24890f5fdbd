#pragma once
// The web context shared by the windows: the user's own page storage, the sandboxed web
// process, the trusted test certificates and the local origin.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell {

Result<WebKitWebContext*> create_web_context(const Context& context,
                                             const std::string& local_scheme);

}  // namespace shell
