#pragma once
// Whether the web content sandbox can start on this system: the probe. What its outcome means
// is judged in shell/core/sandbox_diagnosis.hpp.

#include <optional>
#include <string>

#include "shell/core/sandbox_diagnosis.hpp"

namespace shell {

// Probes this system (a forked child, a few milliseconds). Nothing when the sandbox can start.
// `runtime_folder` is the one the web view hands its sandboxed processes (GLib's user runtime
// folder).
std::optional<SandboxProblem> check_web_sandbox(const std::string& runtime_folder);

}  // namespace shell
