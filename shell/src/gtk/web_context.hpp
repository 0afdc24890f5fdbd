#pragma once
// The web context shared by the windows: the user's own page storage, the sandboxed web
// process, the trusted test certificates and the local origin.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "gtk/gobject_ref.hpp"
#include "shell/core/context.hpp"
#include "shell/core/result.hpp"

namespace shell {

// `data_directory`: the folder a window declaration names for page storage, if any; by
// default page storage lives in the user's data folder under the application identifier.
Result<GObjectRef<WebKitWebContext>> create_web_context(
    const Context& context, const std::string& local_scheme,
    const std::optional<std::string>& data_directory);

}  // namespace shell
