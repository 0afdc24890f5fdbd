/*
 * Feeds JSON texts to decode_args and checks either the typed values or the exact refusal text.
 * All but the last two tests go through decode, which fixes the command name and kPieceArgs, so
 * their expected errors share one prefix. The expected texts also pin down an order of faults: too
 * deep nesting and broken JSON are reported ahead of a wrong type or a bad item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/commands.hpp"

namespace {

// The order matters to the errors: {} lacks all three keys, and the expected refusal names number,
// the first one here.
const std::vector<shell::ArgDecl> kPieceArgs = {
    {"number", shell::ArgType::String},
    {"bytes", shell::ArgType::Bytes},
    {"first", shell::ArgType::Boolean},
};

shell::Result<shell::CommandArgs> decode(const std::string& json) {
  return shell::decode_args("write_report_piece", kPieceArgs, json);
}

// The text goes in unquoted and unchecked, so a caller can pass a broken array or something that
// is no array.
std::string piece_with_bytes(const std::string& bytes) {
  return R"({"number":"7","first":true,"bytes":)" + bytes + "}";
}

// The byte array first, far from the end of the text, and last, right before it: the
// decoder reads the two places differently.
std::vector<std::string> both_placements(const std::string& bytes) {
  return {R"({"bytes":)" + bytes + R"(,"number":"7","first":true})", piece_with_bytes(bytes)};
}

TEST(DecodeArgs, ReadsEveryDeclaredTypeAndIgnoresUnknownKeys) {
  auto args = decode(
      " {\"extra\": {\"deep\": [1, {\"x\": null}]}, \"number\" : \"A\\u00e9\\n\\\"q\\\"\" ,"
      "\"bytes\":[ 0 , 7,255\n,10 ], \"\\u0066irst\": false, \"more\": -1.5e3 } ");
  ASSERT_TRUE(args.ok()) << args.error();
  // The escape for U+00E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(args->string("number"), "A\xc3\xa9\n\"q\"");
  EXPECT_EQ(args->bytes("bytes"), (std::vector<std::uint8_t>{0, 7, 255, 10}));
  EXPECT_FALSE(args->boolean("first"));
}

TEST(DecodeArgs, ReadsBytesInEveryForm) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> bytes;
  };
  // The values sit where the digit count or a leading digit changes, such as 9 and 10, 99 and 100,
  // 199 and 200. In the long row the spaces around 200 break a closely packed run, which must not
  // disturb the items after it.
  const std::vector<Case> cases = {
      {"[]", {}},
      {"[ \n\t]", {}},
      {"[0]", {0}},
      {"[255]", {255}},
      {"[0,9,10,99,100,199,200,249,250,255]", {0, 9, 10, 99, 100, 199, 200, 249, 250, 255}},
      {"[ 1 ,\r\n2\t,3 ]", {1, 2, 3}},
      {"[7,8,9,10,11,12,13,14,15,16, 200 ,201,202,203,204,205]",
       {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 200, 201, 202, 203, 204, 205}},
  };
  for (const Case& c : cases) {
    for (const std::string& json : both_placements(c.text)) {
      auto args = decode(json);
      ASSERT_TRUE(args.ok()) << json << ": " << args.error();
      EXPECT_EQ(args->bytes("bytes"), c.bytes) << json;
    }
  }
}

TEST(DecodeArgs, RefusesWithATextNamingCommandAndKey) {
  const std::string prefix = "invalid args for command write_report_piece: ";
  const std::string not_json = prefix + "the arguments are not valid JSON";
  // Items are counted from zero: in [1,2,256] the bad one is item 2.
  const std::string byte_item = prefix + "key `bytes` item ";
  const std::string not_byte = " must be a whole number from 0 to 255";
  struct Case {
    std::string json;
    std::string error;
  };
  // The spelling of a number decides, not its value: -0, 1.0 and 3E0 are whole and in range, yet
  // refused as items. They are valid JSON, whereas 01, 1. and 0x10 break its grammar and fail the
  // whole text. In the same way [1,[2,[3]]] has a wrong item 1, but [1,[2,]] is reported as broken
  // JSON because of its inner comma, not as a bad item.
  const std::vector<Case> cases = {
      {R"({"number":"7","first":true})", prefix + "missing key `bytes`"},
      {R"({})", prefix + "missing key `number`"},
      {R"({"number":7,"first":true,"bytes":[]})", prefix + "key `number` must be a string"},
      {R"({"number":"7","first":"yes","bytes":[]})", prefix + "key `first` must be true or false"},
      {R"({"number":"7","first":1,"bytes":[]})", prefix + "key `first` must be true or false"},
      {R"({"number":"7","first":null,"bytes":[]})", prefix + "key `first` must be true or false"},
      {piece_with_bytes(R"("AAEC")"),
       prefix + "key `bytes` must be an array of whole numbers from 0 to 255"},
      {piece_with_bytes(R"({"0":1})"),
       prefix + "key `bytes` must be an array of whole numbers from 0 to 255"},
      {piece_with_bytes("[1,2,256]"), byte_item + "2" + not_byte},
      {piece_with_bytes("[1000]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[99999999999999999999999]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[-1]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[-0]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[1.5]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[1.0]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[0, 1e2]"), byte_item + "1" + not_byte},
      {piece_with_bytes("[3E0]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[1,[2,[3]]]"), byte_item + "1" + not_byte},
      {piece_with_bytes(R"([1,"2"])"), byte_item + "1" + not_byte},
      {piece_with_bytes("[true]"), byte_item + "0" + not_byte},
      {piece_with_bytes("[null]"), byte_item + "0" + not_byte},
      // Text that is not JSON at all, inside and outside the byte array.
      {piece_with_bytes("[01]"), not_json},
      {piece_with_bytes("[1,]"), not_json},
      {piece_with_bytes("[,1]"), not_json},
      {piece_with_bytes("[1 2]"), not_json},
      {piece_with_bytes("[1"), not_json},
      {piece_with_bytes("[0x10]"), not_json},
      {piece_with_bytes("[1.]"), not_json},
      {piece_with_bytes("[1,[2,]]"), not_json},
      {R"({"number":"7","first":true,"bytes":[],})", not_json},
      {R"({"number":"7","first":true,"bytes":[]} x)", not_json},
      {R"({"number":"7" "first":true,"bytes":[]})", not_json},
      {R"({"number":"7","first":tru,"bytes":[]})", not_json},
      {R"({"number":"7","first":true,"bytes":[],"x":[1,}]})", not_json},
      {R"({"number":"7","first":true,"bytes":[],"x":01})", not_json},
      {R"({"number":"7\x","first":true,"bytes":[]})", not_json},
      {"{\"number\":\"\xff\",\"first\":true,\"bytes\":[]}", not_json},
      {"{\"number\":\"a\nb\",\"first\":true,\"bytes\":[]}", not_json},
      // A NUL byte after a complete token, where the validator would stop reading.
      {std::string(R"({"number":"7","first":true,"bytes":[],"x":true)") + '\0' + R"(junk"})",
       not_json},
      {std::string(R"({"number":"7","first":true,"bytes":[],"x":12)") + '\0' + "}", not_json},
      {std::string(R"({"number":"7","first":true,"bytes":[1,2)") + '\0' + "]}", not_json},
      {std::string(R"({"number":"7)") + '\0' + R"(","first":true,"bytes":[]})", not_json},
      {R"({number:"7"})", not_json},
      {R"({"number":"7")", not_json},
      {"", not_json},
      {"   ", not_json},
      {"undefined", not_json},
      {"{", not_json},
      // Valid JSON, but not an object.
      {"[]", prefix + "the arguments must be a JSON object"},
      {"null", prefix + "the arguments must be a JSON object"},
      {R"("{}")", prefix + "the arguments must be a JSON object"},
      {" 42 ", prefix + "the arguments must be a JSON object"},
  };
  for (const Case& c : cases) {
    auto r = decode(c.json);
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

TEST(DecodeArgs, RefusesBadBytesWhereverTheArrayStands) {
  const std::string prefix = "invalid args for command write_report_piece: ";
  const std::string not_json = prefix + "the arguments are not valid JSON";
  const std::string byte_item = prefix + "key `bytes` item ";
  const std::string not_byte = " must be a whole number from 0 to 255";
  // Each fault must give the same text in both placements. In the second row 1000 is the eighth
  // item and is reported as item 7; 001 is refused as broken JSON, not as item 3.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[1,2,256,4,5,6,7,8]", byte_item + "2" + not_byte},
      {"[1,2,3,4,5,6,7,1000]", byte_item + "7" + not_byte},
      {"[1,2,300 ,4,5,6,7,8]", byte_item + "2" + not_byte},
      {"[1, 2, -1, 4, 5, 6]", byte_item + "2" + not_byte},
      {"[10,20,2.5,40,50,60]", byte_item + "2" + not_byte},
      {"[10,20,1e2,40,50,60]", byte_item + "2" + not_byte},
      {"[10,20,30,[40],50,60]", byte_item + "3" + not_byte},
      {"[10,20,30,001,50,60]", not_json},
      {"[10,20,30,,50,60]", not_json},
      {"[10,20,30 40,50,60]", not_json},
      {"[10,20,30}", not_json},
  };
  for (const auto& [bytes, error] : cases) {
    for (const std::string& json : both_placements(bytes)) {
      auto r = decode(json);
      ASSERT_FALSE(r.ok()) << json;
      EXPECT_EQ(r.error(), error) << json;
    }
  }
}

TEST(DecodeArgs, DeepNestingIsRefusedWithoutCrashing) {
  const std::string deep_prefix =
      "invalid args for command write_report_piece: "
      "the arguments are nested more than " +
      std::to_string(shell::kMaxArgsDepth) + " levels deep";
  // A decoder that recursed once per bracket without a limit would run out of stack on a million
  // of them.
  const std::string open(1'000'000, '['), close(1'000'000, ']');
  // The depth refusal comes before the checks on shape: the first text is an array, not an object,
  // and the last puts an array where number needs a string, yet both must report the nesting.
  for (const std::string& json : {
           open + close,                                                          // the whole text
           R"({"number":"7","first":true,"bytes":[],"x":)" + open + close + "}",  // unknown key
           piece_with_bytes("[1," + open + close + "]"),  // inside the bytes
           R"({"number":)" + open + close + "}",          // a declared key
       }) {
    auto r = decode(json);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), deep_prefix);
  }
  // Just within the limit is fine for a key the command does not know.
  const int inner = shell::kMaxArgsDepth;
  auto r = decode(R"({"number":"7","first":true,"bytes":[],"x":)" + std::string(inner, '[') +
                  std::string(inner, ']') + "}");
  EXPECT_TRUE(r.ok()) << r.error();
}

TEST(DecodeArgs, DecodesAQuarterMegabyteAndMoreStraightFromTheText) {
  // The size limit of a piece is the handler's business, not the decoder's.
  const std::size_t count = 262'145;
  std::string bytes = "[";
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < count; ++i) {
    // 131 is odd, so any 256 items in a row take all 256 values: 7, 138, 13 and so on. That mixes
    // numbers of one, two and three digits.
    const auto b = static_cast<std::uint8_t>((i * 131 + 7) % 256);
    expected.push_back(b);
    bytes += std::to_string(b);
    // A space follows the comma after item 0 and every thousandth item, which breaks up the even
    // run; the last item gets the closing bracket.
    bytes += (i + 1 < count) ? (i % 1000 == 0 ? ", " : ",") : "]";
  }
  auto args = decode(piece_with_bytes(bytes));
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->bytes("bytes"), expected);
}

TEST(DecodeArgs, LastOfARepeatedKeyWins) {
  auto args = decode(R"({"number":"1","number":"2","first":true,"bytes":[1],"bytes":[2]})");
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->string("number"), "2");
  // A repeated array replaces the earlier one; appending would give 1, 2.
  EXPECT_EQ(args->bytes("bytes"), std::vector<std::uint8_t>{2});
}

// With nothing declared, every key is unknown and skipped, but the text must still be an object.
TEST(DecodeArgs, CommandWithoutArgumentsTakesAnyObject) {
  EXPECT_TRUE(shell::decode_args("app_name", {}, "{}").ok());
  EXPECT_TRUE(shell::decode_args("app_name", {}, R"({"a":[1,2]})").ok());
  auto r = shell::decode_args("app_name", {}, "[]");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "invalid args for command app_name: the arguments must be a JSON object");
}

TEST(CommandArgs, UndeclaredKeyIsAFaultOfTheHandler) {
  shell::CommandArgs args;
  args.set("name", std::string("x"));
  EXPECT_EQ(args.string("name"), "x");
  // The key exists but holds a string, so asking for another type throws, just as an absent key
  // does on the next line.
  EXPECT_THROW((void)args.boolean("name"), std::logic_error);
  EXPECT_THROW((void)args.bytes("other"), std::logic_error);
}

}  // namespace
