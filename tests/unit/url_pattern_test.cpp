// Address patterns built from plain addresses, and the grant edge cases of the studio page.

#include <gtest/gtest.h>

#include <string>

#include "shell/core/url_pattern.hpp"

namespace {

struct MatchCase {
  const char* address;
  bool matches;
};

// The path must match exactly, while query and fragment are free. Parsing lowers the case of the
// host but not of the path, so STUDIO.QuillMarch.COM matches and /My-Studio/ does not. Port 443
// vanishes as the https default, and port 8443 stays and differs. Text that does not parse as an
// absolute address, such as "/my-studio/" or the empty string, is a plain mismatch and not an
// error.
TEST(UrlPattern, StudioPageMatchesOnlyItselfWhateverItsQueryAndFragment) {
  const auto pattern = shell::UrlPattern::from_address("https://studio.quillmarch.com/my-studio/");
  // A failed ASSERT leaves the test here, so the loop below never dereferences a missing pattern.
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  const MatchCase cases[] = {
      {"https://studio.quillmarch.com/my-studio/", true},
      {"https://studio.quillmarch.com/my-studio/?tab=1#frag", true},
      {"https://studio.quillmarch.com/my-studio/?#", true},
      {"https://studio.quillmarch.com/my-studio", false},
      {"https://studio.quillmarch.com/my-studio/x", false},
      {"https://studio.quillmarch.com/my-studio//", false},
      {"https://studio.quillmarch.com/My-Studio/", false},
      {"https://studio.quillmarch.com/", false},
      {"https://studio.quillmarch.com", false},
      {"http://studio.quillmarch.com/my-studio/", false},
      {"wss://studio.quillmarch.com/my-studio/", false},
      {"https://studio.quillmarch.com:8443/my-studio/", false},
      {"https://studio.quillmarch.com:443/my-studio/", true},
      // The pattern names no user information, so the standard lets any through.
      {"https://user:pw@studio.quillmarch.com/my-studio/", true},
      {"https://STUDIO.QuillMarch.COM/my-studio/", true},
      {"https://studio.quillmarch.com./my-studio/", false},
      {"https://sub.studio.quillmarch.com/my-studio/", false},
      {"https://studio.quillmarch.com.evil.example/my-studio/", false},
      {"https://evil.example/https://studio.quillmarch.com/my-studio/", false},
      // The address is compared as parsed: dot segments and backslashes are resolved first.
      {"https://studio.quillmarch.com/x/../my-studio/./", true},
      {"https://studio.quillmarch.com/my-studio/%2e/", true},
      {"https:\\\\studio.quillmarch.com\\my-studio\\", true},
      {"  https://studio.quillmarch.com/my-studio/\n", true},
      {"not an address", false},
      {"", false},
      {"https://[studio.quillmarch.com]/my-studio/", false},
      {"/my-studio/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pattern->matches(std::string(c.address)), c.matches) << "address " << c.address;
  }
}

struct ComponentsCase {
  const char* address;
  // Listed in the order protocol, username, password, hostname, port, pathname, search, hash. An
  // empty port stands for the scheme's default or for no port, while "*" accepts any text.
  shell::UrlPattern::Components expected;
};

TEST(UrlPattern, ComponentsFollowTheAddressWithTheDocumentedWildcards) {
  const ComponentsCase cases[] = {
      {"https://studio.quillmarch.com/my-studio/",
       {"https", "*", "*", "studio.quillmarch.com", "", "/my-studio/", "*", "*"}},
      {"https://example.com", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
      {"https://example.com/", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
      {"https://example.com/a?x=1#top", {"https", "*", "*", "example.com", "", "/a", "*", "*"}},
      {"HTTPS://EXAMPLE.com:443/a", {"https", "*", "*", "example.com", "", "/a", "*", "*"}},
      {"https://example.com:8443/a", {"https", "*", "*", "example.com", "8443", "/a", "*", "*"}},
      // Only the scheme's own default port is dropped, however it is written.
      {"http://example.com:443/a", {"http", "*", "*", "example.com", "443", "/a", "*", "*"}},
      {"https://example.com:80/a", {"https", "*", "*", "example.com", "80", "/a", "*", "*"}},
      {"http://example.com:0080/a", {"http", "*", "*", "example.com", "", "/a", "*", "*"}},
      {"wss://example.com:00443/a", {"wss", "*", "*", "example.com", "", "/a", "*", "*"}},
      {"sc://example.com:443/a", {"sc", "*", "*", "example.com", "443", "/a", "*", "*"}},
      {"https://user@example.com/a", {"https", "user", "*", "example.com", "", "/a", "*", "*"}},
      {"https://faß.example/ä", {"https", "*", "*", "xn--fa-hia.example", "", "/%C3%A4", "*", "*"}},
      // Colons in an IPv6 host are pattern syntax unless escaped.
      {"https://[\\:\\:1]/", {"https", "*", "*", "[\\:\\:1]", "", "*", "*", "*"}},
      {"https://*.example.com/app/*", {"https", "*", "*", "*.example.com", "", "/app/*", "*", "*"}},
      {"data:,hello", {"data", "*", "*", "", "", ",hello", "*", "*"}},
      // Text after a wildcard whose ".." climbs out of it leaves nothing behind.
      {"https://example.com/*x/%2e%2e", {"https", "*", "*", "example.com", "", "/*", "*", "*"}},
      {"https://example.com/*.%2E/%2e%2e/..",
       {"https", "*", "*", "example.com", "", "/*", "*", "*"}},
  };
  for (const auto& c : cases) {
    const auto pattern = shell::UrlPattern::from_address(c.address);
    ASSERT_TRUE(pattern.ok()) << c.address << ": " << pattern.error();
    // The parts are compared one by one so that a failure shows which of the eight went wrong.
    const auto& got = pattern->components();
    const auto& want = c.expected;
    EXPECT_EQ(got.protocol, want.protocol) << c.address;
    EXPECT_EQ(got.username, want.username) << c.address;
    EXPECT_EQ(got.password, want.password) << c.address;
    EXPECT_EQ(got.hostname, want.hostname) << c.address;
    EXPECT_EQ(got.port, want.port) << c.address;
    EXPECT_EQ(got.pathname, want.pathname) << c.address;
    EXPECT_EQ(got.search, want.search) << c.address;
    EXPECT_EQ(got.hash, want.hash) << c.address;
  }
}

TEST(UrlPattern, WildcardsMatchAnyTextIncludingNone) {
  const auto pattern = shell::UrlPattern::from_address("https://*.example.com/app/*");
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  const MatchCase cases[] = {
      {"https://a.example.com/app/", true},   {"https://a.b.example.com/app/x/y?q", true},
      {"https://.example.com/app/x", true},   {"https://example.com/app/x", false},
      {"https://a.example.com/app", false},   {"https://a.example.com/application", false},
      {"https://a.example.org/app/x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pattern->matches(std::string(c.address)), c.matches) << "address " << c.address;
  }
}

// Two groups of addresses fail: those without a readable scheme, host or port, and those whose
// characters mean something in pattern syntax. ":id", "(a|b)" and "{s}" read as groups, and "+" as
// a modifier. "[::1]" fails because its colons are not escaped, where the escaped form in the
// components test is accepted. Port 99999 is above the highest port, 65535.
TEST(UrlPattern, AddressesThatCannotBePatternsAreRefusedWithTheReason) {
  const struct {
    const char* address;
    const char* reason;
  } cases[] = {
      {"/my-studio/", "is not an absolute address"},
      {"my-studio", "is not an absolute address"},
      // ":someone" reads as a named group, so no scheme is found.
      {"mailto:someone@example.com", "is not an absolute address"},
      {"https://example.com/:id", "not supported"},
      {"https://example.com/(a|b)", "not supported"},
      {"http{s}?://example.com/", "not supported"},
      {"https://example.com/a+b", "modifier"},
      {"https://exa mple.com/", "is not a valid host"},
      {"https://example.com:99999/", "is not a valid port"},
      {"https://[::1]/", "malformed"},
  };
  for (const auto& c : cases) {
    const auto pattern = shell::UrlPattern::from_address(c.address);
    ASSERT_FALSE(pattern.ok()) << c.address;
    // Only a part of the message is looked for, so its wording may change around the reason.
    EXPECT_NE(pattern.error().find(c.reason), std::string::npos)
        << c.address << ": " << pattern.error();
    // The message must also quote the address as it was given, so that a reader can tell which one
    // was refused.
    EXPECT_NE(pattern.error().find(c.address), std::string::npos) << pattern.error();
  }
}

}  // namespace
