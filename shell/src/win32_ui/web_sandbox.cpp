#include "shell/platform/web_sandbox.hpp"

namespace shell {

// The web view's runtime starts and sandboxes its page processes itself: there is nothing the
// program could check for it beforehand.
std::optional<SandboxProblem> check_web_view_sandbox() { return std::nullopt; }

}  // namespace shell
