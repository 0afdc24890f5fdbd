#include "shell/platform/process_start.hpp"

namespace shell {

// Nothing of the environment needs settling before the web view starts on Windows.
void settle_process_start(const std::string&) {}

}  // namespace shell
