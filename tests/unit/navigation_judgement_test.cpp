/*
 * Checks how the shell tells a top document's navigation from a frame's, and which new-window
 * requests it lets through. Times are passed in as microseconds, so limits are tested to the exact
 * tick without sleeping. TopNavigationMarks and NewWindowGate keep state between calls, which
 * makes the order of calls part of the test; the two free functions get everything as arguments
 * and run through independent cases.
 */
#include "core/navigation_judgement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1'000'000;

// A successful take() uses up its mark and the ones announced before it: once the page has gone on
// to b, the mark of a is void. Marks announced later stay, so c can still be taken.
TEST(TopNavigationMarks, AnAnnouncedAddressIsTakenOnceWithTheMarksBeforeIt) {
  shell::TopNavigationMarks marks;
  marks.announce("https://a.example/cancelled-by-the-page", 0);
  marks.announce("https://b.example/next#part", 1);
  marks.announce("https://c.example/later", 2);
  // An address nobody announced must fail without dropping any mark, or the take() of b just after
  // it would fail too.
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
  // Together with first.example this makes kCapacity + 1 marks, one too many, so the oldest goes.
  // That x.example/0 can still be taken at the same time shows that age was not the cause.
  for (std::size_t i = 0; i < shell::TopNavigationMarks::kCapacity; ++i)
    marks.announce("https://x.example/" + std::to_string(i), 0);
  EXPECT_FALSE(marks.take("https://first.example/", 1));
  EXPECT_TRUE(marks.take("https://x.example/0", 1));
}

// The facts are positional: address, redirect, address the view shows, top load pending,
// announced. An announcement is enough by itself. Without one, a redirect needs both a pending top
// load and a view that already shows its address, fragments aside; with one of the two missing it
// is taken for a frame's.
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

// One gate takes all the steps in order. The ungestured request at 0 starts a quiet time that
// still holds at 2 * kSecond - 1 and has ended at 2 * kSecond. The clicks admitted at one second
// do not restart it, or the request at two seconds would be dropped.
TEST(NewWindowGate, DropsOtherOriginsAndLetsOneUngesturedRequestThroughEveryTwoSeconds) {
  using shell::RequestSource;
  constexpr RequestSource kTop = RequestSource::TopOrigin;
  constexpr RequestSource kOther = RequestSource::OtherOrigin;
  constexpr RequestSource kUnknown = RequestSource::Unknown;
  struct Step {
    RequestSource source;
    bool gesture;
    std::int64_t at;
    bool admitted;
  };
  const std::vector<Step> steps = {
      {kTop, false, 0, true},
      {kTop, false, kSecond, false},
      {kTop, true, kSecond, true},  // a click always counts
      {kTop, true, kSecond, true},
      {kOther, true, kSecond, false},  // another origin never
      {kTop, false, 2 * kSecond - 1, false},
      {kTop, false, 2 * kSecond, true},
      {kOther, false, 5 * kSecond, false},
      {kTop, false, 5 * kSecond, true},  // a dropped request did not use the quiet time
      // Without a Referer: never without a gesture, whatever the quiet time says ...
      {kUnknown, false, 10 * kSecond, false},
      {kUnknown, false, 20 * kSecond, false},
      // ... and with one only right after a click in the top document (below).
      {kUnknown, true, 20 * kSecond, false},
  };
  shell::NewWindowGate gate;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gate.admit(steps[i].source, steps[i].gesture, steps[i].at), steps[i].admitted);
  }
}

// A new gate per case keeps an earlier click from counting. The limit of two seconds is inclusive:
// after a click at 1 s, a request at 3 s is admitted and one a microsecond later is not.
TEST(NewWindowGate, ARequestWithoutARefererNeedsAGestureRightAfterAClickInTheTopDocument) {
  struct Case {
    const char* name;
    std::int64_t click_at;  // -1: no click
    std::int64_t request_at;
    bool gesture;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"no click in the top document (a frame's click)", -1, kSecond, true, false},
      {"a click just before", kSecond, kSecond + 1000, true, true},
      {"a click two seconds before", kSecond, 3 * kSecond, true, true},
      {"a click longer before", kSecond, 3 * kSecond + 1, true, false},
      {"a click but no gesture (a timer of a frame)", kSecond, kSecond + 1000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell::NewWindowGate gate;
    if (c.click_at >= 0) gate.top_document_clicked(c.click_at);
    EXPECT_EQ(gate.admit(shell::RequestSource::Unknown, c.gesture, c.request_at), c.admitted);
  }
}

// Scheme, host and port must all match; path, query and fragment do not matter. A missing or empty
// Referer gives Unknown, while text that cannot be parsed counts as another origin, which the gate
// drops even with a gesture.
TEST(NewWindowGate, TheRefererTellsTheRequestingOrigin) {
  using shell::RequestSource;
  const std::string top = "https://studio.example";
  const std::vector<std::pair<std::optional<std::string>, RequestSource>> cases = {
      {std::nullopt, RequestSource::Unknown},
      {"", RequestSource::Unknown},
      {"https://studio.example/", RequestSource::TopOrigin},
      {"https://studio.example/my-studio/?x#y", RequestSource::TopOrigin},
      {"https://studio.example:8443/", RequestSource::OtherOrigin},
      {"http://studio.example/", RequestSource::OtherOrigin},
      {"https://other.example/frame", RequestSource::OtherOrigin},
      {"not an address", RequestSource::OtherOrigin},
      {"data:text/html,x", RequestSource::OtherOrigin},
  };
  for (const auto& [referer, source] : cases) {
    SCOPED_TRACE(referer.value_or("(none)"));
    std::optional<std::string_view> view;
    if (referer) view = *referer;
    EXPECT_EQ(shell::request_source(view, top), source);
  }
  // By the URL standard an address with a non-special scheme has an opaque origin, written "null".
  // Equal text does not make two opaque origins the same, so this must not be TopOrigin.
  EXPECT_EQ(shell::request_source(std::string_view("quillmarch://localhost/"), "null"),
            RequestSource::OtherOrigin);
}

}  // namespace
