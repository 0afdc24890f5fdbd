/*
 * Turns declared paths and addresses into full, parsed URLs, or into an error that names the
 * faulty setting. Local paths all pass through local_address, whose short error the other two
 * functions replace with a fuller one.
 */
#include "app_common/window_addresses.hpp"

#include <optional>
#include <utility>

#include "shell/core/url.hpp"

namespace shell {

Result<std::string> local_address(std::string path, const std::string& local_scheme) {
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::optional<Url> url = Url::parse(local_scheme + "://localhost" + path);
  if (!url) return fail("not a valid path");
  return url->href();
}

Result<std::string> optional_local_address(const std::string& path, const std::string& local_scheme,
                                           const std::string& what) {
  // Must come before local_address, which would turn the empty path into the root page.
  if (path.empty()) return std::string();
  Result<std::string> local = local_address(path, local_scheme);
  if (!local) return fail("the " + what + " \"" + path + "\" is not a valid path");
  return local;
}

Result<std::string> start_address(const WindowDecl& decl, const std::string& local_scheme) {
  if (decl.url_is_external) {
    std::optional<Url> url = Url::parse(decl.url);
    if (!url)
      return fail("the start address \"" + decl.url + "\" of window " + decl.label +
                  " is not a web address");
    return url->href();
  }
  Result<std::string> local = local_address(decl.url, local_scheme);
  if (!local)
    return fail("the local path \"" + decl.url + "\" of window " + decl.label +
                " is not a valid path");
  return local;
}

}  // namespace shell
