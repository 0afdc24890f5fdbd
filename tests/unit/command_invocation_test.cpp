// One command call from a page: grants first, then the arguments, then the handler; every
// outcome reaches the page as one JSON text or one error text.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/command_invocation.hpp"
#include "shell/core/acl.hpp"
#include "shell/core/manifest.hpp"

namespace {

// The one page the fixture's grant names. call() uses it by default, so a test passes an address
// only when it wants a different page.
constexpr const char* kStudioPage = "https://studio.example.com/my-studio/";

// Holds the table, grants and state that invoke_command() works on. GoogleTest builds a new
// fixture for each test, so the run counter starts at zero and no command carries over.
class CommandInvocation : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Manifest manifest;
    // The permission and the table differ on purpose. "not_registered" is permitted but has no
    // handler, while "outside_the_grants" gets a handler but no permission, so a refusal can be
    // told from a missing command.
    manifest.permissions.push_back({"allow-test",
                                    std::nullopt,
                                    {"echo", "fails", "throws", "not_registered", "odd_text"},
                                    {}});
    manifest.grants.push_back({"studio", {"main"}, false, {kStudioPage}, {"allow-test"}});
    auto acl = shell::Acl::from_manifest(manifest);
    // A fatal failure in SetUp() skips the test body, so no test runs against an empty ACL.
    ASSERT_TRUE(acl.ok()) << acl.error();
    acl_ = acl.value();

    add("echo", [this](const shell::CommandCall& call) -> shell::Result<nlohmann::json> {
      ++handler_runs_;
      return nlohmann::json{{"text", call.args.string("text")}, {"window", call.window_label}};
    });
    add("fails", [this](const shell::CommandCall&) -> shell::Result<nlohmann::json> {
      ++handler_runs_;
      return shell::fail("Не удалось записать файл");
    });
    add("throws", [this](const shell::CommandCall&) -> shell::Result<nlohmann::json> {
      ++handler_runs_;
      throw std::runtime_error("disk on fire");
    });
    // The byte 0xFF cannot occur in UTF-8. The literal is split because a hex escape takes every
    // hex digit after it and would swallow the "b".
    add("odd_text", [](const shell::CommandCall&) -> shell::Result<nlohmann::json> {
      return nlohmann::json(
          std::string("a\xff"
                      "b"));
    });
    add("outside_the_grants", [this](const shell::CommandCall&) -> shell::Result<nlohmann::json> {
      ++handler_runs_;
      return nlohmann::json(true);
    });
  }

  // Each command declares the same single string argument, "text", so even the calls that are
  // meant to fail in the handler must pass it to get that far.
  void add(std::string name, shell::CommandHandler handler) {
    ASSERT_TRUE(
        table_.add({std::move(name), {{"text", shell::ArgType::String}}, std::move(handler)}).ok());
  }

  // Makes the call as a page would: the address goes through page_address() and the arguments stay
  // raw text, so decoding them is part of what is tested.
  shell::Result<std::string> call(std::string command, std::string args,
                                  std::string_view uri = kStudioPage, std::string window = "main") {
    return shell::invoke_command(table_, acl_, state_,
                                 {std::move(command), std::move(window),
                                  shell::page_address(uri, "quillmarch"), std::move(args)});
  }

  shell::CommandTable table_;
  shell::Acl acl_;
  shell::StateRegistry state_;
  // Raised by the handlers before they answer, fail or throw, so zero proves that a call stopped
  // earlier. "odd_text" does not count itself.
  int handler_runs_ = 0;
};

TEST_F(CommandInvocation, AnAllowedCallAnswersTheHandlersJsonText) {
  // The grant names the page without a query or fragment, and this address with both still matches
  // it.
  auto answer = call("echo", R"({"text": "привет"})", std::string(kStudioPage) + "?tab=1#x");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(nlohmann::json::parse(answer.value()),
            (nlohmann::json{{"text", "привет"}, {"window", "main"}}));
}

TEST_F(CommandInvocation, TheGrantsAreCheckedBeforeTheArgumentsAndTheHandler) {
  struct Case {
    const char* what;
    std::string command, args, uri, window;
  };
  // Apart from the malformed arguments, which come from a foreign page, each row departs from an
  // allowed call in one respect: the page, the window or the command.
  const Case cases[] = {
      {"another page", "echo", R"({"text": "x"})", "https://studio.example.com/my-studio/deeper",
       "main"},
      {"local content", "echo", R"({"text": "x"})", "quillmarch://localhost/index.html", "main"},
      {"another window", "echo", R"({"text": "x"})", kStudioPage, "second"},
      {"no document yet", "echo", R"({"text": "x"})", "", "main"},
      {"malformed arguments are not even read", "echo", "{not json", "https://other.example/",
       "main"},
      {"a command no grant names", "outside_the_grants", "{}", kStudioPage, "main"},
      {"an unknown command", "no_such_command", "{}", kStudioPage, "main"},
  };
  for (const Case& c : cases) {
    auto answer = call(c.command, c.args, c.uri, c.window);
    ASSERT_FALSE(answer.ok()) << c.what;
    // An unknown command gets the same text as a registered one without a grant, so the answer
    // does not tell a page which commands exist.
    EXPECT_EQ(answer.error(), "Command " + c.command + " not allowed by ACL") << c.what;
  }
  EXPECT_EQ(handler_runs_, 0);
}

// In turn: a missing argument, a wrong type, an array in place of an object, empty text and
// malformed JSON. The page and command are allowed, so only decoding can stop these.
TEST_F(CommandInvocation, ArgumentsThatDoNotDecodeNeverReachTheHandler) {
  for (const char* args : {"{}", R"({"text": 5})", "[]", "", "{not json"}) {
    auto answer = call("echo", args);
    ASSERT_FALSE(answer.ok()) << args;
    // rfind() with position 0 matches only at the start, so this checks the prefix and leaves the
    // detail after it open.
    EXPECT_EQ(answer.error().rfind("invalid args for command echo", 0), 0u) << answer.error();
  }
  EXPECT_EQ(handler_runs_, 0);
}

TEST_F(CommandInvocation, EveryOtherOutcomeIsOneErrorText) {
  auto failed = call("fails", R"({"text": ""})");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Не удалось записать файл");

  // The exception does not leave invoke_command(): its what() text is appended to the command's
  // name.
  auto thrown = call("throws", R"({"text": ""})");
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error(), "command throws failed: disk on fire");

  // Allowed by a grant but absent from the table.
  auto missing = call("not_registered", R"({"text": ""})");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "command not_registered not found");
}

TEST_F(CommandInvocation, AnAnswerWithBrokenUtf8IsRepairedNotLost) {
  auto answer = call("odd_text", R"({"text": ""})");
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The bad byte comes back as U+FFFD, which is EF BF BD in UTF-8, and the characters around it
  // survive.
  EXPECT_EQ(nlohmann::json::parse(answer.value()), nlohmann::json("a\xEF\xBF\xBD"
                                                                  "b"));
}

}  // namespace
