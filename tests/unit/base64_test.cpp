// Strict base64: the form in which the bridge carries large byte arrays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base64.hpp"

namespace {

TEST(DecodeBase64, ReadsTheCanonicalForm) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"", {}},
      {"AA==", {0}},
      {"/w==", {255}},
      {"AAE=", {0, 1}},
      {"AAEC", {0, 1, 2}},
      {"+/+/", {0xFB, 0xFF, 0xBF}},
      {"Zm9vYmFy", {'f', 'o', 'o', 'b', 'a', 'r'}},
      {"Zm9vYmE=", {'f', 'o', 'o', 'b', 'a'}},
      {"Zm9vYg==", {'f', 'o', 'o', 'b'}},
  };
  for (const Case& c : cases) {
    auto bytes = shell::decode_base64(c.text);
    ASSERT_TRUE(bytes.has_value()) << c.text;
    EXPECT_EQ(*bytes, c.bytes) << c.text;
  }
}

TEST(DecodeBase64, EveryByteValueSurvives) {
  std::vector<std::uint8_t> all(256 * 3);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  // Encoded here independently, bit by bit.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < all.size(); i += 3) {
    const unsigned bits = all[i] << 16 | all[i + 1] << 8 | all[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(bits >> shift) & 63];
  }
  EXPECT_EQ(shell::decode_base64(text), all);
}

TEST(DecodeBase64, RefusesAnythingElse) {
  const char* cases[] = {
      "A",
      "AA",
      "AAA",
      "AAAAA",  // not whole groups
      "AA=",
      "A===",
      "====",
      "=AAA",  // padding in the wrong place or too much
      "AA=A",
      "AAA=AAAA",  // padding before the end
      "AAE",
      "AAE==",  // missing or extra padding
      "AB==",
      "AAF=",  // bits set in the unused part
      "AA A",
      "AA\nA",
      "AA-_",
      "AA.A",
      "AA\x80"
      "A",
  };
  for (const char* text : cases) EXPECT_FALSE(shell::decode_base64(text).has_value()) << text;
  EXPECT_FALSE(shell::decode_base64(std::string_view("AA\0A", 4)).has_value());
}

}  // namespace
