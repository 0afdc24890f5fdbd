// The web address record beyond what the web-platform-tests data checks: the IDNA
// settings hosts are processed with, and the record's own accessors.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/core/url.hpp"

namespace {

// Web addresses process domains with CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength
// off, but CheckBidi and CheckJoiners on, and nontransitional mapping.
TEST(Url, DomainsFollowTheWebAddressIdnaSettings) {
  // DNS allows at most 63 bytes in a label, so 70 letters parse only while the length check is
  // off. The second label tests the same for a name that has to be converted to its "xn--" form.
  const std::string long_label(70, 'a');
  std::string long_unicode_label;
  for (int i = 0; i < 70; ++i) long_unicode_label += "ä";
  // An empty optional, named so that the table shows at a glance which inputs must not parse.
  const std::optional<std::string> fails;
  const struct {
    std::string input;
    std::optional<std::string> hostname;  // nothing: the address does not parse
  } cases[] = {
      {"https://-leading.example/", "-leading.example"},
      {"https://-ä.example/", "xn----0fa.example"},
      {"https://ä-.example/", "xn----zfa.example"},
      {"https://äb--cd.example/", "xn--b--cd-fra.example"},
      {"https://" + long_label + ".example/", long_label + ".example"},
      {"https://" + long_unicode_label + ".example/",
       "xn--4caaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example"},
      {"https://ä..example/", "xn--4ca..example"},
      {"https://ä_b.example/", "xn--_b-uia.example"},
      {"https://faß.example/", "xn--fa-hia.example"},
      {"https://\u0915\u094d\u200d.example/", "xn--11b6iy14e.example"},  // joiner after virama
      {"https://a\u200db.example/", fails},                              // joiner out of place
      {"https://\u0627\u0644\u0639\u0631\u0628\u064a\u0629.example/", "xn--mgbcd4a2b0d2b.example"},
      {"https://a\u0627.example/", fails},  // left-to-right letter in an Arabic label
      {"https://xn--ab--cd.example/", fails},
      {"https://ä%00.example/", fails},
  };
  // The table covers one setting at a time: hyphens at either end or in the third and fourth
  // place, an empty label between two dots, and an underscore all pass. "faß" keeps its ß under
  // nontransitional mapping, where transitional mapping would turn it into "fass".
  for (const auto& c : cases) {
    const std::optional<shell::Url> url = shell::Url::parse(c.input);
    if (!c.hostname) {
      // The streamed text is evaluated only when the expectation fails, which is when url holds a
      // value, so the dereference is sound.
      EXPECT_FALSE(url) << c.input << " parsed as " << url->href();
    } else {
      ASSERT_TRUE(url) << c.input;
      EXPECT_EQ(url->hostname(), *c.hostname) << c.input;
    }
  }
}

// A part that is missing and a part that is present but empty are different records. Without "?"
// the query has no value; with a lone "?" it is an empty string. The port differs from this: 443
// on https is stored as no port at all, just as if it had not been written.
TEST(Url, RecordTellsAbsentFromEmpty) {
  const auto bare = shell::Url::parse("https://example.com:8443/p");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->scheme(), "https");
  EXPECT_TRUE(bare->is_special());
  EXPECT_TRUE(bare->has_host());
  EXPECT_FALSE(bare->has_opaque_path());
  EXPECT_EQ(bare->port_number(), std::optional<std::uint16_t>(8443));
  EXPECT_FALSE(bare->query().has_value());
  EXPECT_FALSE(bare->fragment().has_value());

  const auto empty_parts = shell::Url::parse("https://example.com:443/p?#");
  ASSERT_TRUE(empty_parts);
  EXPECT_FALSE(empty_parts->port_number().has_value());
  EXPECT_EQ(empty_parts->query(), std::optional<std::string>(""));
  EXPECT_EQ(empty_parts->fragment(), std::optional<std::string>(""));
  // The search and hash accessors give an empty string for an empty part, without the "?" or "#",
  // yet the full address below keeps both marks.
  EXPECT_EQ(empty_parts->search(), "");
  EXPECT_EQ(empty_parts->hash(), "");
  EXPECT_EQ(empty_parts->href(), "https://example.com/p?#");

  const auto opaque = shell::Url::parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->is_special());
  EXPECT_FALSE(opaque->has_host());
  EXPECT_TRUE(opaque->has_opaque_path());
  // An address of this kind has no origin of its own, and the accessor gives the text "null", not
  // an empty string.
  EXPECT_EQ(opaque->origin(), "null");
}

TEST(Url, ParsesAgainstARecordOrAString) {
  const auto base = shell::Url::parse("https://example.com/a/b?q#f");
  ASSERT_TRUE(base);
  // The base is passed as a pointer to the record held in the optional. "../c" drops "b" from
  // "/a/b", climbs from "/a/" to "/" and gives "/c"; the base's query and fragment are not carried
  // over.
  const auto from_record = shell::Url::parse("../c", &*base);
  const auto from_string = shell::Url::parse("../c", "https://example.com/a/b?q#f");
  ASSERT_TRUE(from_record && from_string);
  EXPECT_EQ(from_record->href(), "https://example.com/c");
  EXPECT_TRUE(*from_record == *from_string);

  // A base that does not parse fails the whole parse, and so does a relative address without a
  // base.
  EXPECT_FALSE(shell::Url::parse("../c", "not a base"));
  EXPECT_FALSE(shell::Url::parse("../c"));
}

// Only http: and https: count as the web, however the rest of the address reads.
TEST(Url, WebAddressesAreHttpAndHttpsOnly) {
  const struct {
    const char* address;
    bool web;
  } cases[] = {
      {"https://studio.example/", true},
      {"http://studio.example/", true},
      {"https:", true},
      {"ws://studio.example/", false},
      {"wss://studio.example/", false},
      {"httpx://studio.example/", false},
      {"file:///tmp/a", false},
      {"about:blank", false},
      {"blob:https://studio.example/1", false},
      {"", false},
  };
  // The scheme alone decides and must match whole: "https:" counts without a host, "httpx" does
  // not count, and neither does a blob address with an https address inside it.
  for (const auto& c : cases) EXPECT_EQ(shell::is_web_address(c.address), c.web) << c.address;
}

}  // namespace
