/*
 * Tables of input and expected output drive the two converters: well-formed text must survive both
 * directions, then each direction gets ill-formed input of its own, which has to come out as
 * replacement characters.
 */
#include "win32/utf16.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::win32::to_utf16;
using shell::win32::to_utf8;

TEST(Utf16, ConvertsBothWaysAndReplacesWhatIsIllFormed) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  // Each pair converts into the other exactly.
  const std::vector<Case> round_trips = {
      {"", L""},
      {"C:\\Users\\u", L"C:\\Users\\u"},
      {"\xC3\xA9t\xC3\xA9 \xD0\xB4", L"\u00E9t\u00E9 \u0434"},
      {"\xE2\x80\x94\xEF\xBF\xBF", L"\u2014\uFFFF"},
      {"\xF0\x9F\x98\x80!", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'!'}},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  // The last pair holds a NUL and is built with its length, 3, so a conversion that stopped at the
  // terminator would fail here.
  for (const Case& c : round_trips) {
    EXPECT_EQ(to_utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(to_utf8(c.utf16), c.utf8) << c.utf8;
  }
  // Ill-formed UTF-8: each ill-formed part becomes one U+FFFD.
  const std::vector<Case> bad_utf8 = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},
      {"\xC3", L"\uFFFD"},
      {"\xE2\x82", L"\uFFFD"},
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xC0\xAF", L"\uFFFD\uFFFD"},
  };
  // ED cannot be followed by A0, so the encoded surrogate counts as three bad bytes, while the
  // cut-off E2 82 is one.
  for (const Case& c : bad_utf8) EXPECT_EQ(to_utf16(c.utf8), c.utf16) << c.utf8;
  // Unpaired surrogates: each becomes U+FFFD.
  struct Wide {
    std::wstring utf16;
    std::string utf8;
  };
  const std::vector<Wide> bad_utf16 = {
      {std::wstring{wchar_t(0xD83D)}, replacement},
      {std::wstring{wchar_t(0xDE00), L'x'}, replacement + "x"},
      {std::wstring{wchar_t(0xD83D), L'x'}, replacement + "x"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xD83D), wchar_t(0xDE00)},
       replacement + "\xF0\x9F\x98\x80"},
  };
  // In the last case the first D83D has no partner, but the second pairs with DE00 and gives F0 9F
  // 98 80.
  for (const Wide& c : bad_utf16) EXPECT_EQ(to_utf8(c.utf16), c.utf8);
}

}  // namespace
