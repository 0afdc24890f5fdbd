/*
 * Sorts an address into a page kind by comparing its parsed scheme, host and origin with values
 * fixed when PageKinds is built.
 */
#include "core/page_state.hpp"

#include <optional>
#include <utility>

#include "shell/core/url.hpp"

namespace shell {

std::string origin_of(std::string_view address) {
  std::optional<Url> url = Url::parse(address);
  return url ? url->origin() : "null";
}

PageKinds::PageKinds(std::string_view start_address, std::string local_scheme,
                     std::string error_page)
    : home_origin_(origin_of(start_address)),
      local_scheme_(std::move(local_scheme)),
      error_page_(std::move(error_page)) {}

// The character after the prefix must end the path: with an error page ending in "error.html",
// "error.html?x=1" matches and "error.html5" does not.
bool PageKinds::is_error_page(std::string_view address) const {
  if (error_page_.empty() || !address.starts_with(error_page_)) return false;
  return address.size() == error_page_.size() || address[error_page_.size()] == '?' ||
         address[error_page_.size()] == '#';
}

PageKind PageKinds::kind_of(std::string_view address) const {
  if (address.empty()) return PageKind::None;
  std::optional<Url> url = Url::parse(address);
  if (!url) return PageKind::Other;
  if (url->scheme() == local_scheme_ && url->hostname() == "localhost")
    return is_error_page(address) ? PageKind::ErrorPage : PageKind::Local;
  // An opaque start address gives the home origin "null"; without the first test, other pages with
  // an opaque origin would count as Home.
  if (home_origin_ != "null" && url->origin() == home_origin_) return PageKind::Home;
  return PageKind::Other;
}

}  // namespace shell
