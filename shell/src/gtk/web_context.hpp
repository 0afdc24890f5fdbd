#pragma once
// The web context shared by the windows: the user's own page storage, the sandboxed web
// process, the trusted test certificates and the local origin.
//
// Making it is WebKit's own start and blocks the main loop for a while, so a window shows
// itself first and makes it afterwards (gtk/window/first_paint.hpp). What can fail is read and
// checked before that, into a plan; making the context from a plan cannot fail.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtk/gobject_ref.hpp"
#include "shell/core/context.hpp"
#include "shell/core/result.hpp"

namespace shell {

struct WebContextPlan {
  std::optional<std::string> data_directory;  // as a window declaration names it
  // Each trusted certificate, read, with the host it is trusted for.
  std::vector<std::pair<GObjectRef<GTlsCertificate>, std::string>> certificates;
};

// `data_directory`: the folder a window declaration names for page storage, if any; by
// default page storage lives in the user's data folder under the application identifier.
// Fails with "the application identifier \"…\" cannot name a data folder" or
// "cannot read the trusted certificate <path>: <reason>".
Result<WebContextPlan> plan_web_context(const Context& context,
                                        const std::optional<std::string>& data_directory);

GObjectRef<WebKitWebContext> create_web_context(const Context& context,
                                                const std::string& local_scheme,
                                                const WebContextPlan& plan);

}  // namespace shell
