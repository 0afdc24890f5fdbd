#include "main/navigation.hpp"

namespace quillmarch {

bool navigation_hook(const shell::Url&, const std::string&) { return true; }

shell::NewWindowAnswer new_window_hook(const shell::Url&, const shell::NewWindowRequest&) {
  return shell::NewWindowAnswer::Deny;
}

void open_in_browser(const shell::Url&) {}

}  // namespace quillmarch
