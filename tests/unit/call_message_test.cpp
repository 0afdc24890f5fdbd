// The message the relay script hands to the native side: every fault is one refusal text, and
// a well-formed message keeps each item whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/call_message.hpp"

namespace {

using shell::MessageItem;
using namespace std::string_literals;

TEST(CallMessage, SplitsTheItemsIntoCommandTextAndAttachedBytes) {
  auto message = shell::decode_call_message(
      {"write_report_piece", R"({"id":"7","bytes":[],"first":true})", "bytes", "AAH/", "", ""});
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message->command, "write_report_piece");
  EXPECT_EQ(message->args_json, R"({"id":"7","bytes":[],"first":true})");
  ASSERT_EQ(message->attached_bytes.size(), 2u);
  EXPECT_EQ(message->attached_bytes[0].key, "bytes");
  EXPECT_EQ(message->attached_bytes[0].base64, "AAH/");
  EXPECT_EQ(message->attached_bytes[1].key, "");
  EXPECT_EQ(message->attached_bytes[1].base64, "");

  // Text that is no JSON, no command or odd UTF-8 is not the message's to judge.
  auto plain = shell::decode_call_message({"", "not json \xff"});
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain->command, "");
  EXPECT_EQ(plain->args_json, "not json \xff");
  EXPECT_TRUE(plain->attached_bytes.empty());
}

TEST(CallMessage, RefusesEveryMalformedMessageWithOneText) {
  struct Case {
    const char* name;
    std::vector<MessageItem> items;
  };
  const std::vector<Case> cases = {
      {"no items (not an array)", {}},
      {"a command alone", {"open_report_export"}},
      {"a key without its bytes", {"write_report_piece", "{}", "bytes"}},
      {"a command that is not a string", {std::nullopt, "{}"}},
      {"arguments that are not a string", {"open_report_export", std::nullopt}},
      {"a key that is not a string", {"write_report_piece", "{}", std::nullopt, "AA=="}},
      {"bytes that are not a string", {"write_report_piece", "{}", "bytes", std::nullopt}},
      {"a NUL inside the command", {"open_report_export\0x"s, "{}"}},
      {"a NUL ending the command", {"open_report_export\0"s, "{}"}},
      {"a NUL inside the arguments", {"open_report_export", "{}\0{\"id\":1}"s}},
      {"a NUL inside a key", {"write_report_piece", "{}", "bytes\0"s, "AA=="}},
      {"a NUL inside the bytes", {"write_report_piece", "{}", "bytes", "AA==\0"s}},
  };
  for (const Case& c : cases) {
    auto message = shell::decode_call_message(c.items);
    ASSERT_FALSE(message.ok()) << c.name;
    EXPECT_EQ(message.error(), "malformed command call") << c.name;
  }
}

}  // namespace
