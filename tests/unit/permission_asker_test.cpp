// Which origin a permission request is decided for: the top document's, when nothing says a
// frame could have made it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/permission_asker.hpp"

namespace {

using shell::InputFacts;
using shell::PermissionKind;

constexpr const char* kStudio = "https://studio.example";

TEST(PermissionAsker, DecidesForTheTopDocumentOnlyWhenNothingPointsElsewhere) {
  // The first value is input_in_top, the second in_frame. The in_frame facts set both, so a frame
  // holding pointer or focus has to refuse the request even though the top document had input as
  // well.
  const InputFacts input_in_top{true, false};
  const InputFacts no_input{false, false};
  const InputFacts in_frame{true, true};
  struct Case {
    const char* what;
    std::string top;
    InputFacts facts;
    // No kind stands for a request for the list of devices, which needs no input but is still
    // refused when in_frame is set.
    std::optional<PermissionKind> kind;
    bool asks;
  };
  // Clipboard and PointerLock need input in the top document; Notifications, Camera and the list
  // of devices pass without it. The top address must match the studio's scheme, host and port, so
  // port 8443, http and a sub-domain are refused even after input.
  const Case cases[] = {
      {"the studio page, after its own click", "https://studio.example/my-studio/", input_in_top,
       PermissionKind::PointerLock, true},
      {"the list of devices", "https://studio.example/", no_input, std::nullopt, true},
      {"no input needed for notifications", "https://studio.example/", no_input,
       PermissionKind::Notifications, true},
      {"no input needed for the camera", "https://studio.example/", no_input,
       PermissionKind::Camera, true},
      {"another port", "https://studio.example:8443/", input_in_top, PermissionKind::Camera, false},
      {"plain http", "http://studio.example/", input_in_top, PermissionKind::Camera, false},
      {"a sub-domain", "https://sub.studio.example/", input_in_top, PermissionKind::Camera, false},
      {"no page", "", input_in_top, PermissionKind::Camera, false},
      {"a local page", "quillmarch://localhost/load-error.html", input_in_top,
       PermissionKind::Notifications, false},
      {"pointer or focus in a frame", "https://studio.example/", in_frame,
       PermissionKind::Geolocation, false},
      {"pointer or focus in a frame, devices", "https://studio.example/", in_frame, std::nullopt,
       false},
      {"the clipboard after input elsewhere", "https://studio.example/", no_input,
       PermissionKind::Clipboard, false},
      {"the pointer after input elsewhere", "https://studio.example/", no_input,
       PermissionKind::PointerLock, false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> origin = shell::asking_origin(kStudio, c.top, c.facts, c.kind);
    // The answer is the studio's bare origin, without the path of the top address.
    EXPECT_EQ(origin, c.asks ? std::optional<std::string>(kStudio) : std::nullopt) << c.what;
  }
}

TEST(PermissionAsker, ReadsOnlyTheIsolatedWorldsFacts) {
  const auto facts = InputFacts::parse(R"({"inputInTop": true, "inFrame": false})");
  ASSERT_TRUE(facts);
  EXPECT_TRUE(facts->input_in_top);
  EXPECT_FALSE(facts->in_frame);

  // Both members must be there and be real booleans: 1 and "no" are not converted. Such text gives
  // no facts at all rather than false by default, because a false in_frame would read as no frame
  // being involved.
  const char* not_facts[] = {
      "",
      "null",
      "[]",
      "true",
      R"({"inputInTop": true})",
      R"({"inputInTop": 1, "inFrame": false})",
      R"({"inputInTop": true, "inFrame": "no"})",
  };
  for (const char* text : not_facts) EXPECT_FALSE(InputFacts::parse(text)) << text;
}

}  // namespace
