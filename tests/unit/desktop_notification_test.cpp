// A page's notification on the desktop: the text as the server gets it, the server's signals.

#include <gtest/gtest.h>

#include "core/desktop_notification.hpp"

namespace {

TEST(DesktopNotification, TextIsEscapedOnlyForAServerThatReadsMarkup) {
  struct Case {
    const char* text;
    bool markup;
    const char* sent;
  } cases[] = {
      {"Отчёт готов", true, "Отчёт готов"},
      {"<a href=\"https://x.example/\">жми</a>", true,
       "&lt;a href=\"https://x.example/\"&gt;жми&lt;/a&gt;"},
      {"<img src=\"file:///etc/passwd\"/>", true, "&lt;img src=\"file:///etc/passwd\"/&gt;"},
      {"a &amp; b", true, "a &amp;amp; b"},
      {"<b>a & b</b>", false, "<b>a & b</b>"},
      {"", true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::notification_body(c.text, c.markup), c.sent) << c.text << " " << c.markup;
}

TEST(DesktopNotification, MarkupIsReadOnlyWhenTheServerSaysSo) {
  EXPECT_TRUE(shell::server_reads_markup({"actions", "body", "body-markup"}));
  EXPECT_FALSE(shell::server_reads_markup({"actions", "body", "body-hyperlinks"}));
  EXPECT_FALSE(shell::server_reads_markup({}));
}

TEST(DesktopNotification, OnlyTheDefaultActionActivates) {
  using shell::NotificationSignal;
  struct Case {
    const char* member;
    const char* action;
    NotificationSignal meaning;
  } cases[] = {
      {"ActionInvoked", "default", NotificationSignal::Activated},
      {"ActionInvoked", "Default", NotificationSignal::Ignored},
      {"ActionInvoked", "reply", NotificationSignal::Ignored},
      {"ActionInvoked", "", NotificationSignal::Ignored},
      {"NotificationClosed", "", NotificationSignal::Closed},
      {"ActivationToken", "", NotificationSignal::ActivationToken},
      {"NotificationReplied", "default", NotificationSignal::Ignored},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::notification_signal(c.member, c.action), c.meaning)
        << c.member << " " << c.action;
}

}  // namespace
