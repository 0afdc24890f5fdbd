// The kinds of page a window tells apart from the address its top document was loaded from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/page_state.hpp"

namespace {

TEST(PageKinds, TellTheHomeOriginTheLocalPagesAndTheErrorPageApart) {
  // The third address is the error page. It is matched with query and fragment left aside, so
  // load-error.html?reason=tls is still ErrorPage, while load-error.htmlx is only Local and the
  // same path on another host is Other.
  const shell::PageKinds kinds("https://studio.example/my-studio/", "quillmarch",
                               "quillmarch://localhost/load-error.html");
  using shell::PageKind;
  // Home is decided by the origin, that is scheme, host and port together: /elsewhere?x#y is Home,
  // but port 8443, plain http or a sub-domain gives Other. A blob: address takes the origin of the
  // address inside it.
  const std::vector<std::pair<std::string, PageKind>> cases = {
      {"", PageKind::None},
      {"https://studio.example/my-studio/", PageKind::Home},
      {"https://studio.example/elsewhere?x#y", PageKind::Home},
      {"blob:https://studio.example/0f1e2d", PageKind::Home},
      {"https://studio.example:8443/my-studio/", PageKind::Other},
      {"http://studio.example/my-studio/", PageKind::Other},
      {"https://sub.studio.example/", PageKind::Other},
      {"blob:https://other.example/0f1e2d", PageKind::Other},
      {"about:blank", PageKind::Other},
      {"data:text/html,x", PageKind::Other},
      {"not an address", PageKind::Other},
      {"quillmarch://localhost/", PageKind::Local},
      {"quillmarch://localhost/probe.html#x", PageKind::Local},
      {"quillmarch://localhost/load-error.html", PageKind::ErrorPage},
      {"quillmarch://localhost/load-error.html?reason=tls", PageKind::ErrorPage},
      {"quillmarch://localhost/load-error.html#top", PageKind::ErrorPage},
      {"quillmarch://localhost/load-error.htmlx", PageKind::Local},
      {"quillmarch://elsewhere/load-error.html", PageKind::Other},
  };
  for (const auto& [address, kind] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(kinds.kind_of(address), kind);
  }
  EXPECT_EQ(kinds.home_origin(), "https://studio.example");
}

TEST(PageKinds, AStartAddressWithoutAnOriginOfItsOwnHasNoHomePages) {
  // An address of a custom scheme has an opaque origin, written as "null". A data: address has an
  // opaque origin too, so comparing the two texts alone would make it Home; the last check rules
  // that out.
  const shell::PageKinds kinds("quillmarch://localhost/index.html", "quillmarch", "");
  EXPECT_EQ(kinds.home_origin(), "null");
  EXPECT_EQ(kinds.kind_of("quillmarch://localhost/index.html"), shell::PageKind::Local);
  EXPECT_EQ(kinds.kind_of("quillmarch://localhost/load-error.html"), shell::PageKind::Local);
  EXPECT_EQ(kinds.kind_of("data:text/html,x"), shell::PageKind::Other);
}

}  // namespace
