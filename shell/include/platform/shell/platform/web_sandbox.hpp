#pragma once
// Whether the web view's sandbox can start for this program: the probe of
// shell/posix/web_sandbox.hpp, given the runtime folder the web view hands its processes.

#include <optional>

#include "shell/core/sandbox_diagnosis.hpp"

namespace shell {

// Nothing when the sandbox can start.
std::optional<SandboxProblem> check_web_view_sandbox();

}  // namespace shell
