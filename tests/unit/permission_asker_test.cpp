// Which origin a permission request is decided for: the top document's, when nothing says a
// frame of another origin could have made it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/permission_asker.hpp"

namespace {

using shell::AskerFacts;
using shell::PermissionKind;

constexpr const char* kStudio = "https://studio.example";

TEST(PermissionAsker, DecidesForTheTopDocumentOnlyWhenNothingPointsElsewhere) {
  const AskerFacts in_top{kStudio, kStudio, true};
  struct Case {
    const char* what;
    std::string top;
    AskerFacts facts;
    std::optional<PermissionKind> kind;
    bool asks;
  };
  const Case cases[] = {
      {"the studio page", "https://studio.example/my-studio/", in_top, PermissionKind::PointerLock,
       true},
      {"the list of devices", "https://studio.example/", in_top, std::nullopt, true},
      {"another port", "https://studio.example:8443/", in_top, PermissionKind::Camera, false},
      {"plain http", "http://studio.example/", in_top, PermissionKind::Camera, false},
      {"a sub-domain", "https://sub.studio.example/", in_top, PermissionKind::Camera, false},
      {"no page", "", in_top, PermissionKind::Camera, false},
      {"a local page", "quillmarch://localhost/load-error.html", in_top,
       PermissionKind::Notifications, false},
      {"focus in a frame of another origin",
       "https://studio.example/",
       {{}, kStudio, true},
       PermissionKind::Notifications,
       false},
      {"focus in a frame of another port",
       "https://studio.example/",
       {"https://studio.example:8443", kStudio, true},
       PermissionKind::Camera,
       false},
      {"pointer over a frame of another origin",
       "https://studio.example/",
       {kStudio, {}, true},
       PermissionKind::Clipboard,
       false},
      {"input went into a frame",
       "https://studio.example/",
       {kStudio, kStudio, false},
       PermissionKind::Clipboard,
       false},
      {"input went into a frame, pointer lock",
       "https://studio.example/",
       {kStudio, kStudio, false},
       PermissionKind::PointerLock,
       false},
      {"no input needed for notifications",
       "https://studio.example/",
       {kStudio, kStudio, false},
       PermissionKind::Notifications,
       true},
      {"no input needed for the camera",
       "https://studio.example/",
       {kStudio, kStudio, false},
       PermissionKind::Camera,
       true},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> origin = shell::asking_origin(kStudio, c.top, c.facts, c.kind);
    EXPECT_EQ(origin, c.asks ? std::optional<std::string>(kStudio) : std::nullopt) << c.what;
  }
}

TEST(PermissionAsker, ReadsOnlyTheQueryAnswer) {
  const auto facts = AskerFacts::parse(
      R"({"focus": "https://studio.example", "pointer": null, "inputInTop": true})");
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->focus_origin, std::optional<std::string>(kStudio));
  EXPECT_EQ(facts->pointer_origin, std::nullopt);
  EXPECT_TRUE(facts->input_in_top);

  const char* not_an_answer[] = {
      "",
      "null",
      "[]",
      R"({"focus": null, "pointer": null})",
      R"({"focus": 1, "pointer": null, "inputInTop": true})",
      R"({"focus": null, "pointer": {}, "inputInTop": true})",
      R"({"focus": null, "pointer": null, "inputInTop": "yes"})",
  };
  for (const char* text : not_an_answer) EXPECT_FALSE(AskerFacts::parse(text)) << text;
}

}  // namespace
