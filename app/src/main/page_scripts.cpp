/*
 * Builds a page script whose flags are set behind a check the page itself runs.
 */
#include "main/page_scripts.hpp"

#include "build_config.hpp"

namespace quillmarch {

std::string shell_flags_script(std::string_view studio_origin) {
  std::string script = "if (location.origin === '";
  // Inserted as is between single quotes, so the origin must hold no quote or backslash.
  script += studio_origin;
  script += "' && location.pathname === '";
  script += build_config::kStudioPagePath;
  script +=
      "') { window.__QUILLMARCH_REPORT_EXPORT__ = true; window.__QUILLMARCH_SHELL__ = true; }";
  return script;
}

}  // namespace quillmarch
