#include "main/navigation.hpp"

#include "shell/process.hpp"

namespace quillmarch {

namespace {

// Only these two schemes count as the web; ws, ftp, file and the rest do not.
bool is_web_scheme(const shell::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

}  // namespace

bool navigation_hook(const shell::Url& url, const std::string& studio_host) {
  // about:, data:, blob:, file:, mailto: and the like are the web view's business.
  if (!is_web_scheme(url)) return true;
  // The host alone decides: scheme, port, user, path, query and fragment are not looked at.
  // The comparison is exact, so a sub-domain or a final dot is another site.
  if (url.has_host() && url.hostname() == studio_host) return true;
  open_in_browser(url);
  return false;
}

shell::NewWindowAnswer new_window_hook(const shell::Url& url, const shell::NewWindowRequest&) {
  // The program never opens a second window; web addresses go to the browser instead.
  open_in_browser(url);
  return shell::NewWindowAnswer::Deny;
}

void open_in_browser(const shell::Url& url) {
  if (!is_web_scheme(url)) return;
  // One argument, no shell; the opener is not waited for. A missing or failing opener is
  // nothing the user can act on here, so its error is dropped.
  (void)shell::spawn_detached({"xdg-open", url.href()});
}

}  // namespace quillmarch
