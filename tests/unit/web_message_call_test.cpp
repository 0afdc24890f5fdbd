// A command call carried as a web message: which messages name a call at all (the others get no
// answer), the refusal text of a malformed call, the answer's text, and whose messages count as
// the recorded top document's.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/page_state.hpp"
#include "core/web_message_call.hpp"

namespace {

using namespace std::string_literals;

// Without a usable id there is nothing to address an answer to, so decoding gives no value. The id
// must be a JSON number, whole and not negative, and at most 9007199254740991, the largest integer
// up to which a JavaScript number stays exact; the last case is one above it. The fourth case is a
// JSON string that holds an object's text, which does not count as an object.
TEST(WebMessageCall, NamesACallOnlyWithAWholeNumberId) {
  const std::vector<std::string> unanswered = {
      "",
      "not json",
      R"(["open_report_export","{}"])",
      R"("{\"id\":1,\"call\":[\"a\",\"{}\"]}")",
      R"({"call":["open_report_export","{}"]})",
      R"({"id":-1,"call":["open_report_export","{}"]})",
      R"({"id":1.5,"call":["open_report_export","{}"]})",
      R"({"id":"1","call":["open_report_export","{}"]})",
      R"({"id":9007199254740992,"call":["open_report_export","{}"]})",
  };
  for (const std::string& text : unanswered)
    EXPECT_FALSE(shell::decode_web_message_call(text).has_value()) << text;
}

// Takes the largest id allowed. The arguments are JSON text inside a JSON string, so decoding
// removes one layer of escapes and leaves them as text, not as a parsed object.
TEST(WebMessageCall, KeepsTheCallOfAWellFormedMessage) {
  auto message = shell::decode_web_message_call(
      R"({"id":9007199254740991,"call":["write_report_piece","{\"id\":\"7\"}"]})");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->id, 9007199254740991u);
  ASSERT_TRUE(message->call.ok()) << message->call.error();
  EXPECT_EQ(message->call->command, "write_report_piece");
  EXPECT_EQ(message->call->args_json, R"({"id":"7"})");
}

// Here the id is readable, so the message has a value and only the call inside it is an error,
// which lets the page be told of the refusal. A call must be an array of exactly two strings; an
// object with the keys "0" and "1" does not pass for one. A null character in either string is
// refused as well.
TEST(WebMessageCall, RefusesAMalformedCallWithTheBridgesText) {
  const std::vector<std::string> malformed = {
      R"({"id":3})",
      R"({"id":3,"call":"open_report_export"})",
      R"({"id":3,"call":{"0":"open_report_export","1":"{}"}})",
      R"({"id":3,"call":["open_report_export"]})",
      R"({"id":3,"call":["open_report_export","{}","x"]})",
      R"({"id":3,"call":[1,"{}"]})",
      R"({"id":3,"call":["open_report_export",{}]})",
      R"({"id":3,"call":["open_report_export\u0000x","{}"]})",
      R"({"id":3,"call":["open_report_export","{}\u0000"]})",
  };
  for (const std::string& text : malformed) {
    auto message = shell::decode_web_message_call(text);
    ASSERT_TRUE(message.has_value()) << text;
    EXPECT_EQ(message->id, 3u) << text;
    ASSERT_FALSE(message->call.ok()) << text;
    EXPECT_EQ(message->call.error(), "malformed command call") << text;
  }
}

TEST(WebMessageCall, AnswersWithTheCommandsTextOrTheRefusal) {
  // Both sides are compared as parsed JSON, so key order and spacing do not matter. The command's
  // result stays a string under "value" and is not nested as an object.
  EXPECT_EQ(nlohmann::json::parse(shell::web_message_answer(7, std::string(R"({"a":[1,2]})"))),
            nlohmann::json({{"id", 7}, {"ok", true}, {"value", R"({"a":[1,2]})"}}));
  EXPECT_EQ(nlohmann::json::parse(shell::web_message_answer(8, shell::fail("not allowed"))),
            nlohmann::json({{"id", 8}, {"ok", false}, {"error", "not allowed"}}));
  // Text a command made of broken UTF-8 still makes an answer.
  EXPECT_EQ(nlohmann::json::parse(shell::web_message_answer(9, std::string("\"\xff\"")))["value"],
            "\"\xEF\xBF\xBD\"");
}

// The kind of page and the address must both fit. Fragments are ignored, but path and query count,
// so "?room=2" is not the page recorded with "?room=1". Equal addresses are not enough: a page of
// kind Other is refused although both texts are the same, and so is kind None with two empty ones.
TEST(WebMessageCall, CountsOnlyTheRecordedTopDocumentAsItsSender) {
  using shell::PageKind;
  const std::string studio = "https://studio.example/office?room=1";
  struct Case {
    const char* name;
    PageKind kind;
    std::string recorded;
    std::string source;
    bool sender;
  };
  const std::vector<Case> cases = {
      {"the studio page", PageKind::Home, studio, studio, true},
      {"the studio page at a fragment", PageKind::Home, studio, studio + "#desk", true},
      {"a program's own page", PageKind::Local, "app://localhost/boot/", "app://localhost/boot/",
       true},
      {"the error page", PageKind::ErrorPage, "app://localhost/error/?u=x",
       "app://localhost/error/?u=x", true},
      {"nothing committed yet", PageKind::None, "", "", false},
      {"nothing committed, a sender", PageKind::None, "", studio, false},
      {"another origin", PageKind::Home, studio, "https://evil.example/office?room=1", false},
      {"a frame's address", PageKind::Home, studio, "https://frames.example/embed", false},
      {"the studio origin at another path", PageKind::Home, studio,
       "https://studio.example/embed?room=1", false},
      {"the studio origin with another query", PageKind::Home, studio,
       "https://studio.example/office?room=2", false},
      {"another scheme", PageKind::Home, studio, "http://studio.example/office?room=1", false},
      {"a page of another origin recorded", PageKind::Other, "https://other.example/",
       "https://other.example/", false},
  };
  for (const Case& c : cases) {
    // A fresh state for each case keeps one case's page from reaching the next.
    shell::PageState page;
    page.kind = c.kind;
    page.address = c.recorded;
    EXPECT_EQ(shell::sent_by_recorded_top_document(page, c.source), c.sender) << c.name;
  }
}

}  // namespace
