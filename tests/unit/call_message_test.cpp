// The message the relay script hands to the native side: every fault is one refusal text, and
// a well-formed message keeps each item whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/call_key.hpp"
#include "core/call_message.hpp"

namespace {

using shell::MessageItem;
using namespace std::string_literals;

TEST(CallMessage, KeepsTheCommandAndTheArgumentTextWhole) {
  // Text that is no JSON, no command or odd UTF-8 is not the message's to judge.
  auto plain = shell::decode_call_message({"", "not json \xff"});
  // Two strings are enough for a well-formed message, so an empty command and the invalid UTF-8
  // byte FF pass through unchanged.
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
  // An item that was not a string arrives as nullopt. The s suffix keeps the NUL and what follows
  // it; a plain literal would end at the NUL, and the case would turn into a well-formed call.
  const std::vector<Case> cases = {
      {"no items (not an array)", {}},
      {"a command alone", {"open_report_export"}},
      {"an item too many", {"write_report_piece", "{}", "bytes"}},
      {"a command that is not a string", {std::nullopt, "{}"}},
      {"arguments that are not a string", {"open_report_export", std::nullopt}},
      {"a NUL inside the command", {"open_report_export\0x"s, "{}"}},
      {"a NUL ending the command", {"open_report_export\0"s, "{}"}},
      {"a NUL inside the arguments", {"open_report_export", "{}\0{\"id\":1}"s}},
  };
  for (const Case& c : cases) {
    auto message = shell::decode_call_message(c.items);
    ASSERT_FALSE(message.ok()) << c.name;
    EXPECT_EQ(message.error(), "malformed command call") << c.name;
  }
}

const std::string kSecret(64, 'a');

// The body the relay sends: the header's JSON text, a NUL, then the bytes.
std::string body(const std::string& header, const std::string& bytes = "") {
  // The NUL is added as a single char, since a string literal holding just a NUL would append
  // nothing.
  return header + '\0' + bytes;
}

TEST(CallRequest, SplitsTheBodyIntoCommandTextAndAttachedBytes) {
  // After the secret, the command and the argument text come pairs of key and length. The lengths
  // 3, 0 and 2 cut the five bytes behind the NUL in order: 00 01 FF goes to bytes, nothing to the
  // empty key, 00 0A to x.
  const std::string header =
      R"([")" + kSecret +
      R"(","write_report_piece","{\"id\":\"7\",\"bytes\":[]}","bytes",3,"",0,"x",2])";
  // The bytes hold NULs themselves, so only the first NUL in the body separates the header from
  // them.
  auto message = shell::decode_call_request(body(header, "\x00\x01\xff\0\n"s), kSecret);
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message->command, "write_report_piece");
  EXPECT_EQ(message->args_json, R"({"id":"7","bytes":[]})");
  ASSERT_EQ(message->attached_bytes.size(), 3u);
  EXPECT_EQ(message->attached_bytes[0].key, "bytes");
  EXPECT_EQ(message->attached_bytes[0].bytes, (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_EQ(message->attached_bytes[1].key, "");
  EXPECT_TRUE(message->attached_bytes[1].bytes.empty());
  EXPECT_EQ(message->attached_bytes[2].bytes, (std::vector<std::uint8_t>{0, 10}));

  // Without pairs the byte part is empty, but the NUL must still be there.
  auto plain = shell::decode_call_request(body(R"([")" + kSecret + R"(","","not json"])"), kSecret);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain->args_json, "not json");
  EXPECT_TRUE(plain->attached_bytes.empty());
}

TEST(CallRequest, RefusesEveryForgedOrMalformedBodyWithOneText) {
  // Opens a header with the right secret and leaves the array unclosed, so each case built on it
  // is refused for its own fault and not for the secret.
  const std::string s = R"([")" + kSecret + R"(",)";
  struct Case {
    const char* name;
    std::string body;
    // Only the row for a window without a secret overrides this. There the header carries the same
    // empty text, and that match must not count.
    std::string secret = kSecret;
  };
  const std::vector<Case> cases = {
      {"no secret", body(R"(["write_report_piece","{}"])")},
      {"a wrong secret", body(R"([")" + std::string(64, 'b') + R"(","open_report_export","{}"])")},
      {"the secret cut short",
       body(R"([")" + kSecret.substr(1) + R"(","open_report_export","{}"])")},
      {"the secret not a string", body(R"([1,"open_report_export","{}"])")},
      {"a window without a secret", body(R"(["","open_report_export","{}"])"), ""},
      {"no NUL after the header", s + R"("open_report_export","{}"])"},
      {"a header that is no JSON", body(s + R"("open_report_export","{}")")},
      {"a header that is not an array", body(R"({"secret":")" + kSecret + R"("})")},
      {"a command alone", body(s + R"("open_report_export"])")},
      {"a key without its length", body(s + R"("write_report_piece","{}","bytes"])", "x")},
      {"a command that is not a string", body(s + R"(null,"{}"])")},
      {"arguments that are not a string", body(s + R"("open_report_export",{}])")},
      {"a key that is not a string", body(s + R"("write_report_piece","{}",1,1])", "x")},
      {"a NUL inside the command", body(s + R"("open_report_export\u0000x","{}"])")},
      {"a NUL inside the arguments", body(s + R"("open_report_export","{}\u0000"])")},
      {"a NUL inside a key", body(s + R"("write_report_piece","{}","bytes\u0000",1])", "x")},
      {"a length that is negative", body(s + R"("write_report_piece","{}","bytes",-1])", "x")},
      {"a length that is not whole", body(s + R"("write_report_piece","{}","bytes",1.0])", "x")},
      {"a length that is a string", body(s + R"("write_report_piece","{}","bytes","1"])", "x")},
      {"lengths beyond the bytes", body(s + R"("write_report_piece","{}","bytes",2])", "x")},
      {"a length past every size",
       body(s + R"("write_report_piece","{}","a",1,"b",18446744073709551615])", "xy")},
      {"bytes left over", body(s + R"("write_report_piece","{}","bytes",1])", "xy")},
      {"bytes after a call without arrays", body(s + R"("open_report_export","{}"])", "x")},
  };
  for (const Case& c : cases) {
    auto message = shell::decode_call_request(c.body, c.secret);
    ASSERT_FALSE(message.ok()) << c.name;
    EXPECT_EQ(message.error(), "malformed command call") << c.name;
  }
}

TEST(CallRequest, OnlyTheWindowsOwnAddressHasItsBodyRead) {
  const std::string base = "shell-call://bridge/";
  EXPECT_EQ(shell::window_call_address(base, kSecret), base + kSecret);
  struct Case {
    const char* name;
    std::string address;
    std::string secret = kSecret;
    bool read;
  };
  // The whole address must be equal: one slash or a query after the secret is enough to refuse it.
  // The last row would pass a plain comparison, as base plus an empty secret is base, so an empty
  // secret needs a refusal of its own.
  const Case cases[] = {
      {"the window's address", base + kSecret, kSecret, true},
      {"the bare call address", base, kSecret, false},
      {"a wrong secret", base + std::string(64, 'b'), kSecret, false},
      {"the secret cut short", base + kSecret.substr(1), kSecret, false},
      {"the secret and more", base + kSecret + "/", kSecret, false},
      {"a query after it", base + kSecret + "?x", kSecret, false},
      {"another host", "shell-call://other/" + kSecret, kSecret, false},
      {"a shorter address", "shell-call:", kSecret, false},
      {"a window without a secret", base, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::is_window_call_address(c.address, base, c.secret), c.read) << c.name;
}

TEST(CallRequest, OnlyAnAddressWithTheCallKeyLeavesTheWebProcess) {
  const std::string base = "shell-call://bridge/";
  const std::string key(32, 'k');
  struct Case {
    const char* name;
    std::string address;
    std::string key;
    bool passes;
  };
  // Here only the start is compared: base and key must lead the address, and a window's secret may
  // follow. Case counts, so K does not match k. With an empty key each address under base would
  // start correctly, so an empty key has to be refused as such.
  const Case cases[] = {
      {"the key and a window's secret after it", base + key + kSecret, key, true},
      {"the key alone", base + key, key, true},
      {"the bare call address", base, key, false},
      {"a wrong key", base + std::string(32, 'j') + kSecret, key, false},
      {"the key cut short", base + key.substr(1), key, false},
      {"the key in capitals", base + std::string(32, 'K'), key, false},
      {"the key on another host", "shell-call://other/" + key, key, false},
      {"a shorter address", "shell-call:", key, false},
      {"no key given to the process", base, "", false},
      {"no key given, an address of its making", base + key, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::may_reach_call_handler(c.address, base, c.key), c.passes) << c.name;
}

}  // namespace
