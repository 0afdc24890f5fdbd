/*
 * Checks how the text of a studio origin becomes an origin, a host and a page address, and the
 * exact refusal for text that is not written as a canonical https origin. The last test joins that
 * reading to the built program: the origin it was built with must give the same page address that
 * its manifest opens and grants.
 */
#include <gtest/gtest.h>

#include "main/manifest_data.hpp"
#include "main/studio_origin.hpp"
#include "shell/core/manifest.hpp"

namespace {

TEST(StudioOrigin, GivesOriginHostAndPageAddress) {
  auto o = quillmarch::read_studio_origin("https://studio.quillmarch.com");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o->origin, "https://studio.quillmarch.com");
  EXPECT_EQ(o->host, "studio.quillmarch.com");
  EXPECT_EQ(o->page_address, "https://studio.quillmarch.com/my-studio/");
}

// Refusals come in three kinds, and the text says which applies. Port 8443 is named as a wrong
// port, while port 443 is the https default, so that address fails only for its spelling and the
// message offers the form without it.
TEST(StudioOrigin, RefusesAnythingButACanonicalHttpsOrigin) {
  struct Case {
    const char* text;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"http://studio.quillmarch.com", "does not use https"},
      {"wss://studio.quillmarch.com", "does not use https"},
      {"https://studio.quillmarch.com:8443", "names a port other than 443"},
      {"studio.quillmarch.com", "is not a valid URL"},
      {"", "is not a valid URL"},
      {"https://", "is not a valid URL"},
      {"https://studio.quillmarch.com/",
       "is not an origin in canonical form; write \"https://studio.quillmarch.com\""},
      {"https://Studio.Quillmarch.com",
       "is not an origin in canonical form; write \"https://studio.quillmarch.com\""},
      {"https://studio.quillmarch.com:443",
       "is not an origin in canonical form; write \"https://studio.quillmarch.com\""},
      {"https://user@studio.quillmarch.com",
       "is not an origin in canonical form; write \"https://studio.quillmarch.com\""},
      {"https://studio.quillmarch.com/my-studio/",
       "is not an origin in canonical form; write \"https://studio.quillmarch.com\""},
  };
  for (const Case& c : cases) {
    auto o = quillmarch::read_studio_origin(c.text);
    ASSERT_FALSE(o.ok()) << c.text;
    // The whole message is compared, so an empty input must read: the studio origin "" is not a
    // valid URL.
    EXPECT_EQ(o.error(), std::string("the studio origin \"") + c.text + "\" " + c.why);
  }
}

TEST(StudioOrigin, TheBuiltOriginAgreesWithTheManifest) {
  auto o = quillmarch::studio_origin();
  ASSERT_TRUE(o.ok()) << o.error();
  auto m = shell::parse_manifest(quillmarch::manifest_json());
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->windows.at(0).url, o->page_address);
  // Comparing the whole list means a second granted address fails the test too.
  EXPECT_EQ(m->grants.at(0).remote_urls, std::vector<std::string>{o->page_address});
}

}  // namespace
