#pragma once
// What a window knows of the document its view shows: recorded once, by the window, from the
// engine's load events, and read by every part that judges by the page (the bridge's grants,
// the navigation guard, the permission prompts, the downloads, the error page). Portable.
//
// The address is the one the top document was loaded from, its server redirects included:
// history.pushState and replaceState change what the page shows, never this record. Until the
// first load commits the record names no page, and nothing judged by it is allowed.

#include <string>
#include <string_view>

namespace shell {

enum class PageKind {
  None,       // nothing committed yet
  Home,       // a document of the window's home origin (the origin of its start address)
  Local,      // a page of the shell's local content
  ErrorPage,  // the shell's page for a load that failed (local content too)
  Other,      // anything else: another origin, about:, a blob: made elsewhere ...
};

struct PageState {
  std::string address;  // of the committed top document; empty before the first commit
  PageKind kind = PageKind::None;
  bool loading = false;  // a load of the top document has started and neither committed nor failed
};

// Tells the kinds of page apart for one window.
class PageKinds {
 public:
  // `error_page`: the error page's local address without query; empty when there is none.
  PageKinds(std::string_view start_address, std::string local_scheme, std::string error_page);

  PageKind kind_of(std::string_view address) const;
  // The error page's own address, with any query or fragment.
  bool is_error_page(std::string_view address) const;
  // "null" when the start address has no origin of its own.
  const std::string& home_origin() const { return home_origin_; }
  const std::string& local_scheme() const { return local_scheme_; }

 private:
  std::string home_origin_;
  std::string local_scheme_;
  std::string error_page_;
};

// The origin of `address` as the URL Standard serialises it; "null" when it does not parse or
// its origin is opaque. A blob: address has the origin of the document that made it.
std::string origin_of(std::string_view address);

}  // namespace shell
