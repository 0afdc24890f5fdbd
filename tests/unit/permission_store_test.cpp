// The kept answers to permission prompts: what is read back, and what a broken file gives.

#include <gtest/gtest.h>

#include <string>

#include "core/permission_store.hpp"

namespace {

using shell::PermissionKind;

TEST(PermissionStore, AnswersComeBackPerOriginAndKind) {
  shell::PermissionStore store;
  // Notifications is remembered before Camera, yet the text below lists camera first: the order of
  // the calls does not show in the file.
  store.remember("https://a.example", PermissionKind::Notifications, true);
  store.remember("https://a.example", PermissionKind::Camera, false);
  store.remember("https://b.example", PermissionKind::Camera, true);
  const std::string text = store.serialize();
  EXPECT_EQ(text,
            "{\n  \"https://a.example\": {\n    \"camera\": false,\n    \"notifications\": true\n"
            "  },\n  \"https://b.example\": {\n    \"camera\": true\n  }\n}\n");
  auto read = shell::PermissionStore::parse(text);
  EXPECT_EQ(read.answer("https://a.example", PermissionKind::Notifications), true);
  EXPECT_EQ(read.answer("https://a.example", PermissionKind::Camera), false);
  EXPECT_EQ(read.answer("https://b.example", PermissionKind::Camera), true);
  EXPECT_EQ(read.answer("https://b.example", PermissionKind::Microphone), std::nullopt);
  EXPECT_EQ(read.answer("https://a.example:8443", PermissionKind::Camera), std::nullopt);
}

TEST(PermissionStore, ABrokenFileAnswersNothing) {
  const char* broken[] = {"",
                          "{",
                          "[]",
                          "null",
                          "{\"https://a.example\": true}",
                          "{\"https://a.example\": {\"camera\": \"yes\"}}",
                          "\xff\xfe"};
  for (const char* text : broken) {
    auto store = shell::PermissionStore::parse(text);
    EXPECT_EQ(store.answer("https://a.example", PermissionKind::Camera), std::nullopt) << text;
    // Serializing shows that nothing half-read stays in the store: the origin whose camera value
    // is "yes" must not remain as an entry without answers, and the bytes that are not UTF-8 must
    // not reach the output.
    EXPECT_EQ(store.serialize(), "{}\n") << text;
  }
}

}  // namespace
