#include "core/top_document_script.hpp"

namespace shell {

std::string top_document_script(std::string_view script) {
  // On lines of their own: a script ending in a line comment still closes the block.
  std::string wrapped = "if (window === window.top) {\n";
  wrapped += script;
  wrapped += "\n}\n";
  return wrapped;
}

}  // namespace shell
