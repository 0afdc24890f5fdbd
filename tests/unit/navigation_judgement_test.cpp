#include "core/navigation_judgement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1'000'000;

TEST(TopNavigationMarks, AnAnnouncedAddressIsTakenOnceWithTheMarksBeforeIt) {
  shell::TopNavigationMarks marks;
  marks.announce("https://a.example/cancelled-by-the-page", 0);
  marks.announce("https://b.example/next#part", 1);
  marks.announce("https://c.example/later", 2);
  EXPECT_FALSE(marks.take("https://frame.example/", 3));
  // Fragments aside: the engine and the page write them differently.
  EXPECT_TRUE(marks.take("https://b.example/next", 3));
  EXPECT_FALSE(marks.take("https://b.example/next", 3));
  EXPECT_FALSE(marks.take("https://a.example/cancelled-by-the-page", 3));
  EXPECT_TRUE(marks.take("https://c.example/later#x", 3));
}

TEST(TopNavigationMarks, OldAndSurplusMarksAreForgotten) {
  shell::TopNavigationMarks marks;
  marks.announce("https://a.example/", 0);
  EXPECT_FALSE(marks.take("https://a.example/", shell::TopNavigationMarks::kLifetimeUs + 1));
  marks.announce("https://first.example/", 0);
  for (std::size_t i = 0; i < shell::TopNavigationMarks::kCapacity; ++i)
    marks.announce("https://x.example/" + std::to_string(i), 0);
  EXPECT_FALSE(marks.take("https://first.example/", 1));
  EXPECT_TRUE(marks.take("https://x.example/0", 1));
}

TEST(NavigationJudgement, TellsTheTopDocumentsNavigationsFromFrames) {
  struct Case {
    const char* name;
    shell::NavigationFacts facts;
    bool top;
  };
  const std::string out = "https://other.example/out";
  const std::string out_with_fragment = out + "#f";
  const std::string studio = "https://studio.example/my-studio/";
  const std::vector<Case> cases = {
      {"announced by the top document", {out, false, studio, false, true}, true},
      {"not announced: a frame's", {out, false, studio, false, false}, false},
      {"a redirect of the top document's pending load", {out, true, out, true, false}, true},
      {"the same, with a fragment", {out_with_fragment, true, out, true, false}, true},
      {"a frame's redirect: the view shows another address",
       {out, true, studio, true, false},
       false},
      {"a redirect while no top load is pending", {out, true, out, false, false}, false},
      {"an empty address", {"", true, "", true, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::is_top_document_navigation(c.facts), c.top);
  }
}

TEST(NewWindowGate, DropsOtherOriginsAndLetsOneUngesturedRequestThroughEveryTwoSeconds) {
  struct Step {
    bool from_top_origin;
    bool gesture;
    std::int64_t at;
    bool admitted;
  };
  const std::vector<Step> steps = {
      {true, false, 0, true},
      {true, false, kSecond, false},
      {true, true, kSecond, true},  // a click always counts
      {true, true, kSecond, true},
      {false, true, kSecond, false},  // another origin never
      {true, false, 2 * kSecond - 1, false},
      {true, false, 2 * kSecond, true},
      {false, false, 5 * kSecond, false},
      {true, false, 5 * kSecond, true},  // a dropped request did not use the quiet time
  };
  shell::NewWindowGate gate;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gate.admit(steps[i].from_top_origin, steps[i].gesture, steps[i].at),
              steps[i].admitted);
  }
}

TEST(NewWindowGate, TheRefererTellsTheRequestingOrigin) {
  const std::string top = "https://studio.example";
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, true},
      {"", true},
      {"https://studio.example/", true},
      {"https://studio.example/my-studio/?x#y", true},
      {"https://studio.example:8443/", false},
      {"http://studio.example/", false},
      {"https://other.example/frame", false},
      {"not an address", false},
      {"data:text/html,x", false},
  };
  for (const auto& [referer, same] : cases) {
    SCOPED_TRACE(referer.value_or("(none)"));
    std::optional<std::string_view> view;
    if (referer) view = *referer;
    EXPECT_EQ(shell::referer_matches_origin(view, top), same);
  }
  EXPECT_FALSE(shell::referer_matches_origin(std::string_view("quillmarch://localhost/"), "null"));
}

}  // namespace
