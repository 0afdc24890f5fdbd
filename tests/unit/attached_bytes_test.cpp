// Byte arrays that travel beside a call's JSON text: they fill in only declared byte keys,
// and the text alone decides every refusal, as if the array had been written in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_invocation.hpp"

namespace {

const shell::CommandDef kPiece{"write_report_piece",
                               {{"id", shell::ArgType::String},
                                {"bytes", shell::ArgType::Bytes},
                                {"first", shell::ArgType::Boolean}},
                               nullptr};

shell::Result<shell::CommandArgs> decode(const std::string& json,
                                         std::vector<shell::AttachedBytes> attached) {
  shell::Invocation call;
  call.command = kPiece.name;
  call.args_json = json;
  call.attached_bytes = std::move(attached);
  return shell::decode_call_args(kPiece, call);
}

TEST(AttachedBytes, TakeThePlaceOfTheEmptyArray) {
  auto args = decode(R"({"id":"7","bytes":[],"first":true})", {{"bytes", {0, 1, 255}}});
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->bytes("bytes"), (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_EQ(args->string("id"), "7");

  auto none = decode(R"({"id":"7","bytes":[],"first":true})", {{"bytes", {}}});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->bytes("bytes").empty());
}

TEST(AttachedBytes, TheTextStillDecidesEveryRefusal) {
  struct Case {
    const char* json;
    std::vector<shell::AttachedBytes> attached;
    const char* error;
  };
  const Case cases[] = {
      // An array where a string belongs is refused as the full array would be.
      {R"({"id":[],"bytes":[],"first":true})",
       {{"id", {0, 1, 255}}},
       "invalid args for command write_report_piece: key `id` must be a string"},
      {R"({"id":"7","bytes":[],"first":[]})",
       {{"first", {0}}},
       "invalid args for command write_report_piece: key `first` must be true or false"},
      {R"({"bytes":[],"first":true})",
       {{"bytes", {0}}},
       "invalid args for command write_report_piece: missing key `id`"},
      {R"({"id":"7","bytes":[],)",
       {{"bytes", {0}}},
       "invalid args for command write_report_piece: the arguments are not valid JSON"},
      // What only a broken bridge script could send.
      {R"({"id":"7","bytes":[],"first":true})",
       {{"bytes", {0}}, {"bytes", {1}}},
       "malformed command call"},
      {R"({"id":"7","bytes":[1],"first":true})", {{"bytes", {0}}}, "malformed command call"},
  };
  for (const Case& c : cases) {
    auto args = decode(c.json, c.attached);
    ASSERT_FALSE(args.ok()) << c.json;
    EXPECT_EQ(args.error(), c.error) << c.json;
  }
}

TEST(AttachedBytes, ForAKeyThatIsNotDeclaredAreIgnored) {
  auto args = decode(R"({"id":"7","bytes":[5],"first":false,"extra":[]})", {{"extra", {0}}});
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->bytes("bytes"), (std::vector<std::uint8_t>{5}));
}

}  // namespace
