#include "main/studio_origin.hpp"

#include "build_config.hpp"
#include "shell/core/url.hpp"

namespace quillmarch {

shell::Result<StudioOrigin> read_studio_origin(std::string_view text) {
  const std::string quoted = "the studio origin \"" + std::string(text) + "\"";
  auto url = shell::Url::parse(text);
  if (!url) return shell::fail(quoted + " is not a valid URL");
  if (url->scheme() != "https") return shell::fail(quoted + " does not use https");
  if (url->hostname().empty()) return shell::fail(quoted + " has no host");
  if (url->port_number()) return shell::fail(quoted + " names a port other than 443");
  // Everything else derived from the origin (grants, page scripts, the navigation hook) must
  // agree with it byte for byte, so only the canonical form is taken.
  if (std::string_view(url->origin()) != text)
    return shell::fail(quoted + " is not an origin in canonical form; write \"" + url->origin() +
                       "\"");
  return StudioOrigin{url->origin(), url->hostname(),
                      url->origin() + build_config::kStudioPagePath};
}

shell::Result<StudioOrigin> studio_origin() {
  return read_studio_origin(build_config::kStudioOrigin);
}

}  // namespace quillmarch
