// Which pages count as the shell's local content for the grant check.

#include <gtest/gtest.h>

#include <string>

#include "core/command_invocation.hpp"

namespace {

// Scheme and host must both match, and "//" must be there: "quillmarch:localhost" has no host.
// Another site's address in the query or fragment changes nothing. The url field must keep the
// text exactly as given, so the capital QUILLMARCH counts as local but is not rewritten.
TEST(PageAddress, OnlyTheLocalOriginIsLocalContent) {
  struct Case {
    const char* uri;
    bool local;
  };
  const Case cases[] = {
      {"quillmarch://localhost/index.html", true},
      {"quillmarch://localhost/", true},
      {"quillmarch://localhost/probe.html?x#https://evil.example/", true},
      {"QUILLMARCH://localhost/index.html", true},  // schemes are case-insensitive
      {"quillmarch://localhost.evil.example/", false},
      {"quillmarch://other/", false},
      {"quillmarch:localhost/index.html", false},
      {"https://localhost/", false},
      {"https://studio.quillmarch.com/my-studio/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    shell::PageAddress page = shell::page_address(c.uri, "quillmarch");
    EXPECT_EQ(page.local, c.local) << c.uri;
    EXPECT_EQ(page.url, c.uri);
  }
}

}  // namespace
