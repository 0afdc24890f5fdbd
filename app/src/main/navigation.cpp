#include "main/navigation.hpp"

#include "shell/platform/external_programs.hpp"

namespace quillmarch {

namespace {

// Addresses the web view cannot show that belong to the user's mail and telephone programs.
bool is_contact_scheme(const shell::Url& url) {
  return url.scheme() == "mailto" || url.scheme() == "tel";
}

}  // namespace

bool navigation_hook(const shell::Url& url, const StudioOrigin& studio) {
  // A blob: document carries the origin that made it: another origin's must never become the
  // window's document.
  if (url.scheme() == "blob") return url.origin() == studio.origin;
  if (is_contact_scheme(url)) {
    open_in_browser(url);
    return false;
  }
  // about:, data:, file: and the like are the web view's business.
  if (!shell::is_web_address(url.href())) return true;
  // The host alone decides: scheme, port, user, path, query and fragment are not looked at.
  // The comparison is exact, so a sub-domain or a final dot is another site.
  if (url.has_host() && url.hostname() == studio.host) return true;
  open_in_browser(url);
  return false;
}

shell::NewWindowAnswer new_window_hook(const shell::Url& url, const shell::NewWindowRequest&) {
  // The program never opens a second window; web addresses go to the browser instead.
  open_in_browser(url);
  return shell::NewWindowAnswer::Deny;
}

void open_in_browser(const shell::Url& url) {
  if (!shell::is_web_address(url.href()) && !is_contact_scheme(url)) return;
  // The opener is not waited for. A missing or failing opener is nothing the user can act on
  // here, so its error is dropped. The serialised address starts with its scheme, so the opener
  // never reads it as an option.
  (void)shell::open_with_default_handler(url.href());
}

}  // namespace quillmarch
