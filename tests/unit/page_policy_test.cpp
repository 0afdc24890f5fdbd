/*
 * Drives the page policy without an engine: a test feeds it events, such as a navigation asked
 * for, a commit or a failed load, and compares the verdict and the list of actions it answers
 * with. The policy remembers the page shown, the failure being retried and the announcements made,
 * so most tests are sequences run by run() on one Window, with each step building on those before
 * it. The helpers above the tests build these steps. Nothing carries out the answered actions; a
 * test plays the engine's part and sends the event that would follow.
 */
#include "core/page_policy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace shell {

// Readable failures: the action as the table writes it.
void PrintTo(const PageAction& action, std::ostream* out) {
  // Indexed by the numeric value of the kind, so the names must stand in the order of the enum,
  // and a kind added there needs its name at the same place here.
  static const char* const kNames[] = {
      "LoadAsProgram", "ReplaceAsProgram", "LoadAsTopDocument", "Reload",        "TellPlaced",
      "TellUnplaced",  "ScheduleTry",      "CancelTry",         "OpenElsewhere", "DownloadRefused"};
  *out << kNames[static_cast<int>(action.kind)] << "(" << action.address;
  if (action.seconds != 0) *out << ", " << action.seconds << " s";
  *out << ")";
}

}  // namespace shell

namespace {

using shell::LoadErrorKind;
using shell::LoadFailure;
using shell::PageAction;
using shell::PageAnswer;
using shell::PagePolicy;
using shell::Verdict;
using Kind = PageAction::Kind;

constexpr std::int64_t kSecond = 1'000'000;
const std::string kStart = "https://studio.example/my-studio/";
const std::string kRoom = "https://studio.example/my-studio/room";
const std::string kOther = "https://other.example/page";
const std::string kErrorPage = "quillmarch://localhost/load-error.html";
const std::string kProbe = "quillmarch://localhost/probe.html";

// The expected address comes from the shell's own load_error_address(), so these tests check which
// failure and try number are shown, not how they are encoded in the address.
std::string error_page(LoadErrorKind kind, const std::string& detail, int retry) {
  return shell::load_error_address(kErrorPage, shell::LoadError{kind, detail}, retry);
}

PageAction act(Kind kind, std::string address = {}, int seconds = 0) {
  return PageAction{kind, std::move(address), seconds};
}

// A window of the studio: its rule lets the studio's origin and addresses that are not web
// addresses load, and notes every address it was asked about.
struct Window {
  // Declared before policy because members are built in this order, and the rule given to policy
  // writes here. That rule holds a pointer to this Window, so a Window must stay where it was made
  // and not be copied or moved.
  std::vector<std::string> asked;
  PagePolicy policy;

  Window()
      : policy(
            [] {
              shell::PagePolicySettings settings;
              settings.start_address = kStart;
              settings.local_scheme = "quillmarch";
              settings.error_page = kErrorPage;
              // The one local page that web pages may load themselves. The error page is local
              // too, but is kept for loads the program starts.
              settings.page_openable_local = kProbe;
              settings.permission_origin = "https://studio.example";
              return settings;
            }(),
            [this](const shell::Url& url) {
              // Noted before the verdict, so asked also lists the refused addresses. An address
              // missing from it was decided by the policy without the rule.
              asked.push_back(url.href());
              return url.origin() == "https://studio.example" || !shell::is_web_address(url.href());
            }) {}
};

// One event of a sequence and what the policy must answer.
struct Step {
  const char* what;
  // An event may make several calls on the policy, such as an announcement and then the question;
  // what it returns is the answer that gets compared.
  std::function<PageAnswer(PagePolicy&, std::int64_t now)> event;
  Verdict verdict;
  std::vector<PageAction> actions;
};

// Leaves the other fields at their defaults, above all top_document: the policy then has to work
// out from announcements, redirects and the view's address who is navigating. A test sets the
// flags it needs on the result.
shell::NavigationAsked navigation(std::string address, std::string view_address = kStart) {
  shell::NavigationAsked event;
  event.address = std::move(address);
  event.view_address = std::move(view_address);
  return event;
}

// Each step a second after the one before it.
void run(Window& window, const std::vector<Step>& steps) {
  // The first step runs at 1 s, the second at 2 s and so on. The clock is not tied to the actions:
  // a try scheduled in 2 s comes when the sequence calls try_due().
  std::int64_t now = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now += kSecond;
    const PageAnswer answer = step.event(window.policy, now);
    EXPECT_EQ(answer.verdict, step.verdict);
    EXPECT_EQ(answer.actions, step.actions);
  }
}

// Events that answer nothing: the record's bookkeeping.
PageAnswer started(PagePolicy& policy) {
  // load_started() gives no answer, so an empty one stands in for it: Proceed without actions, as
  // start_load() expects.
  policy.load_started();
  return {};
}

Step program_start() {
  return {"the window starts",
          [](PagePolicy& p, std::int64_t now) { return p.start(now); },
          Verdict::Proceed,
          {act(Kind::LoadAsProgram, kStart)}};
}

Step navigation_to(const char* what, std::string address, std::string view_address, Verdict verdict,
                   std::vector<PageAction> actions) {
  // The lambda copies the address and the view's address, because the Step is run after this
  // function has returned and its arguments are gone.
  return {what,
          [=](PagePolicy& p, std::int64_t now) {
            return p.navigation_asked(navigation(address, view_address), now);
          },
          verdict, std::move(actions)};
}

Step commit(std::string address, std::vector<PageAction> actions = {}) {
  return {"commits", [=](PagePolicy& p, std::int64_t now) { return p.committed(address, now); },
          Verdict::Proceed, std::move(actions)};
}

Step start_load() {
  return {"a load starts",
          [](PagePolicy& p, std::int64_t) { return started(p); },
          Verdict::Proceed,
          {}};
}

// A fault of a web address is expected to be Handled, with the scheduled try and the load of the
// error page in the actions. Faults that get another answer are built by hand in their own test.
Step fault(std::string address, LoadErrorKind kind, std::string detail,
           std::vector<PageAction> actions) {
  return {"the load fails",
          [=](PagePolicy& p, std::int64_t now) {
            shell::LoadFailed failed;
            failed.address = address;
            failed.failure = LoadFailure::Fault;
            failed.error = shell::LoadError{kind, detail};
            return p.load_failed(failed, now);
          },
          Verdict::Handled, std::move(actions)};
}

// Stands for the answer to the top document's request. An answer meant for a frame has to be built
// by hand, as the download test does.
Step response(std::string address, int status, Verdict verdict, std::vector<PageAction> actions) {
  return {"the answer arrives",
          [=](PagePolicy& p, std::int64_t now) {
            shell::ResponseAsked asked;
            asked.address = address;
            asked.top_document = true;
            asked.status = status;
            return p.response_asked(asked, now);
          },
          verdict, std::move(actions)};
}

// Announcements play no part here: the view's address tells the hops apart. A move through the
// history cannot be placed when it is asked about, so it proceeds without any action, and the rule
// decides once the top document's answer arrives.
TEST(PagePolicy, RedirectHopsOfTheTopDocumentAreJudgedEachAndAFramesAreNot) {
  Window window;
  run(window, {
                  program_start(),
                  navigation_to("the program's own load", kStart, "", Verdict::Proceed,
                                {act(Kind::TellPlaced, kStart)}),
                  start_load(),
                  // The view shows a redirect's address before the engine asks about it.
                  {"a hop within the studio",
                   [](PagePolicy& p, std::int64_t now) {
                     shell::NavigationAsked hop = navigation(kRoom, kRoom);
                     hop.redirect = true;
                     return p.navigation_asked(hop, now);
                   },
                   Verdict::Proceed,
                   {act(Kind::TellPlaced, kRoom)}},
                  {"a frame's hop elsewhere while the view shows the studio",
                   [](PagePolicy& p, std::int64_t now) {
                     // The hop goes to kOther while the view still shows kRoom, so it is taken for
                     // a frame's: it proceeds and the rule is not asked.
                     shell::NavigationAsked hop = navigation(kOther, kRoom);
                     hop.redirect = true;
                     return p.navigation_asked(hop, now);
                   },
                   Verdict::Proceed,
                   {act(Kind::TellUnplaced, kOther)}},
                  {"the top document's hop elsewhere",
                   [](PagePolicy& p, std::int64_t now) {
                     // The same hop, but now the view shows kOther as well. That makes it the top
                     // document's, and the rule refuses it.
                     shell::NavigationAsked hop = navigation(kOther, kOther);
                     hop.redirect = true;
                     return p.navigation_asked(hop, now);
                   },
                   Verdict::Refuse,
                   {}},
                  response(kRoom, 200, Verdict::Proceed, {}),
                  commit(kRoom),
                  {"an unannounced move through the history to another site, at its answer",
                   [](PagePolicy& p, std::int64_t now) {
                     shell::NavigationAsked back = navigation(kOther, kRoom);
                     back.back_forward = true;
                     return p.navigation_asked(back, now);
                   },
                   Verdict::Proceed,
                   {}},
                  response(kOther, 200, Verdict::Refuse, {}),
              });
  // One question each for the start, the hop to kRoom, the top document's hop to kOther and the
  // answer from kOther. The frame's hop adds none, and neither does the answer from kRoom, which
  // was judged as a hop.
  EXPECT_EQ(window.asked, (std::vector<std::string>{kStart, kRoom, kOther, kOther}));
  // Refused addresses leave no trace in the record: the page is still the one that last committed.
  EXPECT_EQ(window.policy.page().address, kRoom);
  EXPECT_EQ(window.policy.page().kind, shell::PageKind::Home);
}

// An engine that names the frame of each navigation (WebView2): no announcement is needed, a
// frame's load never reaches the rule, and the local content stays the program's alone.
TEST(PagePolicy, AnEngineThatNamesTheFrameIsBelievedWithoutAnnouncements) {
  Window window;
  // The view's address is kStart in all these steps, so it gives no hint. The hop elsewhere is
  // refused although the view does not show its address, because the engine said whose it is.
  auto named = [](const char* what, std::string address, bool top, bool redirect, Verdict verdict,
                  std::vector<PageAction> actions) {
    return Step{what,
                [=](PagePolicy& p, std::int64_t now) {
                  shell::NavigationAsked event = navigation(address, kStart);
                  event.top_document = top;
                  event.redirect = redirect;
                  return p.navigation_asked(event, now);
                },
                verdict, std::move(actions)};
  };
  run(window,
      {
          program_start(),
          named("the program's own load", kStart, true, false, Verdict::Proceed,
                {act(Kind::TellPlaced, kStart)}),
          commit(kStart),
          named("the top document's hop elsewhere", "https://other.example/hop", true, true,
                Verdict::Refuse, {}),
          named("a frame's load elsewhere", kOther, false, false, Verdict::Proceed,
                {act(Kind::TellUnplaced, kOther)}),
          named("a frame's load of the error page", kErrorPage, false, false, Verdict::Refuse, {}),
          named("the top document's load of the error page", kErrorPage, true, false,
                Verdict::Refuse, {}),
          named("the top document's own load, unannounced", kRoom, true, false, Verdict::Proceed,
                {act(Kind::TellPlaced, kRoom)}),
      });
  // Neither of the frame's loads is here, and the error page is missing too: the policy refuses it
  // to the top document by itself, before the rule has a say.
  EXPECT_EQ(window.asked, (std::vector<std::string>{kStart, "https://other.example/hop", kRoom}));

  // The requests the engine may send: those of navigations let go ahead, lately.
  const std::int64_t later = 9 * kSecond;
  struct Case {
    const char* what;
    std::string address;
    std::int64_t now;
    bool allowed;
  };
  // Fragments are ignored. A refused navigation leaves nothing to match, and neither does an
  // address that was not asked for. In the last case the start address was last seen in the commit
  // at 3 s, which is kLetThroughUs + 6 s earlier and so too old.
  const Case cases[] = {
      {"the studio page", kStart, later, true},
      {"the studio page, with a fragment", kStart + "#top", later, true},
      {"a frame's load let go ahead", kOther, later, true},
      {"the top document's hop refused", "https://other.example/hop", later, false},
      {"the error page, refused to both", kErrorPage, later, false},
      {"an address no navigation asked for", "https://third.example/", later, false},
      {"the studio page, long after", kStart, later + PagePolicy::kLetThroughUs, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window.policy.document_request_allowed(c.address, c.now), c.allowed) << c.what;
}

// Follows two failures in a row and then the ways a page might try to reach the error page. The
// first failure loads the error page normally; from then on the error page and the tries replace
// each other, so repeated failures do not fill the history. After kStart commits, loads of the
// error page are refused, whether announced by the page or made by a frame.
TEST(PagePolicy, TheErrorPageReplacesItselfAndOnlyTheProgramReachesIt) {
  Window window;
  const std::string refused_1 = error_page(LoadErrorKind::Refused, "Connection refused", 1);
  // The number in the address is the try to come. It rises from 1 to 2 because the first try
  // failed as well, and the wait grows with it from 1 s to 2 s.
  const std::string refused_2 = error_page(LoadErrorKind::Refused, "Connection refused", 2);
  run(window,
      {
          program_start(),
          navigation_to("the start", kStart, "", Verdict::Proceed, {act(Kind::TellPlaced, kStart)}),
          start_load(),
          fault(kStart, LoadErrorKind::Refused, "Connection refused",
                {act(Kind::ScheduleTry, "", 1), act(Kind::LoadAsProgram, refused_1)}),
          navigation_to("the program's load of the error page", refused_1, kStart, Verdict::Proceed,
                        {}),
          commit(refused_1),
          {"the error page reloads itself: a try, now, to the failed address",
           [&](PagePolicy& p, std::int64_t now) {
             shell::NavigationAsked reload = navigation(refused_1, refused_1);
             // Reloading the error page would just show the failure again, so the reload is
             // refused and becomes a try at once. The waiting timer is cancelled with it, or it
             // would start a second try on top of this one.
             reload.reload = true;
             return p.navigation_asked(reload, now);
           },
           Verdict::Refuse,
           {act(Kind::CancelTry), act(Kind::ReplaceAsProgram, kStart)}},
          navigation_to("the replacement", kStart, refused_1, Verdict::Proceed,
                        {act(Kind::TellPlaced, kStart)}),
          start_load(),
          fault(kStart, LoadErrorKind::Refused, "Connection refused",
                {act(Kind::ScheduleTry, "", 2), act(Kind::ReplaceAsProgram, refused_2)}),
          navigation_to("the error page again, the program's", refused_2, refused_1,
                        Verdict::Proceed, {}),
          commit(refused_2),
          {"its timer's try goes to the start address",
           [](PagePolicy& p, std::int64_t now) { return p.try_due(now); },
           Verdict::Proceed,
           {act(Kind::ReplaceAsProgram, kStart)}},
          navigation_to("the replacement", kStart, refused_2, Verdict::Proceed,
                        {act(Kind::TellPlaced, kStart)}),
          commit(kStart),
          {"the studio page announces the error page",
           [&](PagePolicy& p, std::int64_t now) {
             // The announcement shows that the top document is asking, but it does not make the
             // load the program's own, so the answer is still Refuse.
             p.navigation_announced(refused_1, now);
             return p.navigation_asked(navigation(refused_1), now);
           },
           Verdict::Refuse,
           {}},
          navigation_to("a frame loads the error page", refused_1, kStart, Verdict::Refuse, {}),
          navigation_to("a frame loads the page open to pages", kProbe, kStart, Verdict::Proceed,
                        {}),
          {"the web process names the error page as held back",
           [&](PagePolicy& p, std::int64_t now) {
             // Two calls make up this event: a load begins, then the web process names the address
             // it held back. The answer is a load as the top document, not as the program, so the
             // address has to pass navigation_asked() again, where the next step sees it refused.
             p.load_started();
             return p.held_back(refused_1, now);
           },
           Verdict::Proceed,
           {act(Kind::LoadAsTopDocument, refused_1)}},
          navigation_to("that load, announced but not the program's", refused_1, kStart,
                        Verdict::Refuse, {}),
      });
}

// Both halves commit about:blank over the studio page, and the announcement is what differs.
// Without it the blank page is taken for a frame's doing, and the policy loads the last web page
// again. With it the top document meant to go there, so the commit stands and the page counts as
// Other.
TEST(PagePolicy, AFramesAboutBlankGivesWayToTheWebPageTheWindowHad) {
  Window window;
  run(window,
      {
          program_start(),
          commit(kStart),
          navigation_to("a frame's about:blank", "about:blank", kStart, Verdict::Proceed, {}),
          start_load(),
          commit("about:blank", {act(Kind::LoadAsProgram, kStart)}),
          commit(kStart),
          {"the top document goes to about:blank itself",
           [](PagePolicy& p, std::int64_t now) {
             p.navigation_announced("about:blank", now);
             return p.navigation_asked(navigation("about:blank"), now);
           },
           Verdict::Proceed,
           {}},
          commit("about:blank"),
      });
  EXPECT_EQ(window.policy.page().kind, shell::PageKind::Other);
}

// The first try repeats the address that failed, here the room. When that fails too, the next goes
// to the start address, so a broken room cannot hold the window on the error page. A 503 arrives
// as an answer and not as a load failure, so the policy refuses the answer and treats it as a
// failure of its own.
TEST(PagePolicy, ATryThatMeetsA503PageGoesToTheStartAddressNext) {
  Window window;
  const std::string reset_1 = error_page(LoadErrorKind::Reset, "Connection reset", 1);
  // Try 2, although the kind of error has changed: the count runs on from the reset before it,
  // because no studio page committed in between.
  const std::string unavailable_2 = error_page(LoadErrorKind::Unavailable, "HTTP 503", 2);
  // The same text as the first error page. The commit of kStart ended the earlier run of failures,
  // so a new fault counts from 1 again, with a wait of 1 s.
  const std::string reset_1_again = reset_1;
  run(window,
      {
          program_start(),
          commit(kStart),
          {"the studio page goes to a room",
           [](PagePolicy& p, std::int64_t now) {
             p.navigation_announced(kRoom, now);
             return p.navigation_asked(navigation(kRoom), now);
           },
           Verdict::Proceed,
           {act(Kind::TellPlaced, kRoom)}},
          start_load(),
          fault(kRoom, LoadErrorKind::Reset, "Connection reset",
                {act(Kind::ScheduleTry, "", 1), act(Kind::LoadAsProgram, reset_1)}),
          commit(reset_1),
          {"the first try goes to the failed room",
           [](PagePolicy& p, std::int64_t now) { return p.try_due(now); },
           Verdict::Proceed,
           {act(Kind::ReplaceAsProgram, kRoom)}},
          navigation_to("the replacement", kRoom, reset_1, Verdict::Proceed,
                        {act(Kind::TellPlaced, kRoom)}),
          response(kRoom, 503, Verdict::Refuse,
                   {act(Kind::ScheduleTry, "", 2), act(Kind::ReplaceAsProgram, unavailable_2)}),
          commit(unavailable_2),
          {"the next try goes to the start address",
           [](PagePolicy& p, std::int64_t now) { return p.try_due(now); },
           Verdict::Proceed,
           {act(Kind::ReplaceAsProgram, kStart)}},
          response(kStart, 200, Verdict::Proceed, {}),
          commit(kStart),
          {"a network change while the studio is shown reloads nothing",
           [](PagePolicy& p, std::int64_t now) { return p.network_available(now); },
           Verdict::Proceed,
           {}},
          start_load(),
          fault(kStart, LoadErrorKind::Reset, "Connection reset",
                {act(Kind::ScheduleTry, "", 1), act(Kind::LoadAsProgram, reset_1_again)}),
      });
}

// A certificate failure goes through the same cycle as other faults: error page, scheduled try,
// replacement. The network coming back brings the try forward and cancels its timer. Once kStart
// has committed there is no failure left to retry, so the same event does nothing.
TEST(PagePolicy, ACertificateFailureShowsTheErrorPageUntilTheServerIsMended) {
  Window window;
  const std::string detail = "TLS certificate rejected: issuer not trusted";
  const std::string tls_1 = error_page(LoadErrorKind::Tls, detail, 1);
  run(window, {
                  program_start(),
                  start_load(),
                  {"the certificate fails",
                   [&](PagePolicy& p, std::int64_t now) {
                     return p.certificate_failed(kStart, detail, now);
                   },
                   Verdict::Handled,
                   {act(Kind::ScheduleTry, "", 1), act(Kind::LoadAsProgram, tls_1)}},
                  commit(tls_1),
                  {"the network comes back: a try at once",
                   [](PagePolicy& p, std::int64_t now) { return p.network_available(now); },
                   Verdict::Proceed,
                   {act(Kind::CancelTry), act(Kind::ReplaceAsProgram, kStart)}},
                  navigation_to("the replacement", kStart, tls_1, Verdict::Proceed,
                                {act(Kind::TellPlaced, kStart)}),
                  commit(kStart),
                  {"the timer is gone with the failure",
                   [](PagePolicy& p, std::int64_t now) { return p.network_available(now); },
                   Verdict::Proceed,
                   {}},
                  {"a certificate failure of an address that is not a web address",
                   [&](PagePolicy& p, std::int64_t now) {
                     // The local scheme is not a web address, so there is no error page and no
                     // try, and the studio page stays on record as the page shown.
                     return p.certificate_failed("quillmarch://localhost/x", detail, now);
                   },
                   Verdict::Proceed,
                   {}},
              });
  EXPECT_EQ(window.policy.page().kind, shell::PageKind::Home);
}

// No case here may answer with an action, since an error page would report a fault where there was
// none or where it does not belong. The verdicts differ: the held-back load and the address that
// cannot be shown are Handled, while the cancelled load and the file: address Proceed.
TEST(PagePolicy, FailuresTheGuardCausedShowNoErrorPage) {
  struct Case {
    const char* name;
    std::string address;
    LoadFailure failure;
    Verdict verdict;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"the load the web process held back",
       "shell-held-back:",
       LoadFailure::Fault,
       Verdict::Handled,
       {}},
      {"an address the view cannot show goes to the rule",
       "mailto:a@example.com",
       LoadFailure::CannotShow,
       Verdict::Handled,
       {"mailto:a@example.com"}},
      {"a cancelled load", kRoom, LoadFailure::Deliberate, Verdict::Proceed, {}},
      {"a fault of an address that is not a web address",
       "file:///x",
       LoadFailure::Fault,
       Verdict::Proceed,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Window for each case, so asked holds just what this one failure led to.
    Window window;
    shell::LoadFailed failed;
    failed.address = c.address;
    failed.failure = c.failure;
    const PageAnswer answer = window.policy.load_failed(failed, kSecond);
    EXPECT_EQ(answer.verdict, c.verdict);
    EXPECT_TRUE(answer.actions.empty());
    // The mailto: address alone reaches the rule. The rule of this Window says yes to it, yet the
    // answer has no action, so the load is not started again.
    EXPECT_EQ(window.asked, c.asked);
  }
}

// The time since the last reload decides. The crash at 100 s gets a reload. The one at 109 s comes
// 9 s after it, so reloading did not help and the error page is shown with a try in 1 s. At 120 s,
// 20 s after that reload, a crash counts as a new one and is reloaded again.
TEST(PagePolicy, ACrashIsCuredByOneReloadThenTheErrorPageTakesOver) {
  Window window;
  const std::string crashed_1 = error_page(LoadErrorKind::Crashed, "the web process crashed", 1);
  shell::ProcessEnded ended;
  ended.view_address = kRoom;
  window.policy.committed(kRoom, 0);
  EXPECT_EQ(window.policy.process_ended(ended, 100 * kSecond).actions,
            std::vector<PageAction>{act(Kind::Reload)});
  EXPECT_EQ(window.policy.process_ended(ended, 109 * kSecond).actions,
            (std::vector<PageAction>{act(Kind::ScheduleTry, "", 1),
                                     act(Kind::LoadAsProgram, crashed_1)}));
  EXPECT_EQ(window.policy.process_ended(ended, 120 * kSecond).actions,
            std::vector<PageAction>{act(Kind::Reload)});
}

// The committed page sets the origin that the Referer is compared with. All the cases have a
// gesture, so the quiet time plays no part. Without a Referer the gesture is not enough, as no
// click in the top document was reported. An empty address is sent on as about:blank.
TEST(PagePolicy, NewWindowsGoElsewhereOnlyFromTheTopDocumentsOrigin) {
  struct Case {
    const char* name;
    std::string address;
    std::optional<std::string> referer;
    bool gesture;
    std::vector<PageAction> actions;
  };
  const std::vector<Case> cases = {
      {"a link of the studio page", kOther, kStart, true, {act(Kind::OpenElsewhere, kOther)}},
      {"a frame of another origin", kOther, "https://ads.example/", true, {}},
      {"no Referer and no click in the top document", kOther, std::nullopt, true, {}},
      {"window.open() without an address",
       "",
       kStart,
       true,
       {act(Kind::OpenElsewhere, "about:blank")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    // Without this commit there would be no top document whose origin the Referer could match.
    window.policy.committed(kStart, 0);
    shell::NewWindowAsked asked{c.address, c.referer, c.gesture};
    EXPECT_EQ(window.policy.new_window_asked(asked, kSecond).actions, c.actions);
  }
}

// Three things must hold together: the page shown is the studio's, the address belongs to the
// studio's origin, and the request does not come from a frame. A blob: address counts by the
// origin written inside it, whereas a data: address has none that could match.
TEST(PagePolicy, DownloadsOnlyFromTheStudioPageForItsOwnOrigin) {
  struct Case {
    const char* name;
    std::string page;
    // The second value says what kind of element the download came from; "iframe" is turned down,
    // while "Document" and no value at all are accepted.
    shell::DownloadAsked download;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"a link of the studio page", kStart, {kRoom + ".txt", std::nullopt}, true},
      {"a blob: the studio made", kStart, {"blob:https://studio.example/1-2", "Document"}, true},
      {"a frame's load turned into a download", kStart, {kRoom, "iframe"}, false},
      {"an address of another origin", kStart, {kOther, std::nullopt}, false},
      {"a data: address", kStart, {"data:text/plain,x", std::nullopt}, false},
      {"while another site is shown", kOther, {kRoom, std::nullopt}, false},
      {"before anything committed", "", {kRoom, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    // An empty page stands for a window in which nothing has committed, and there even the
    // studio's own file is refused.
    if (!c.page.empty()) window.policy.committed(c.page, 0);
    EXPECT_EQ(window.policy.download_allowed(c.download), c.allowed);
  }
  Window window;
  window.policy.committed(kStart, 0);
  // A frame's answer that would become a download. The page shown is the studio's, but the file is
  // of another origin, so the answer is refused and DownloadRefused is the one action that comes
  // with it.
  shell::ResponseAsked frame_download{kOther + ".zip", false, 200, true};
  const PageAnswer answer = window.policy.response_asked(frame_download, kSecond);
  EXPECT_EQ(answer.verdict, Verdict::Refuse);
  EXPECT_EQ(answer.actions, std::vector<PageAction>{act(Kind::DownloadRefused)});
}

// The two kinds follow different rules. Pointer lock needs input seen in the top document since
// its last commit; notifications need just a page of the permission origin. Without an origin to
// answer with, the result is nullopt.
TEST(PagePolicy, APermissionIsAskedByTheInputTheCurrentDocumentSaw) {
  Window window;
  window.policy.committed(kStart, 0);
  EXPECT_EQ(window.policy.permission_asker(shell::PermissionKind::PointerLock), std::nullopt);
  // The report says that the input was in the top document and not in a frame, which lets the
  // policy name the top document's origin as the one asking.
  window.policy.input_seen(R"({"inputInTop":true,"inFrame":false})");
  EXPECT_EQ(window.policy.permission_asker(shell::PermissionKind::PointerLock),
            "https://studio.example");
  // A new document has seen no input yet.
  window.policy.committed(kRoom, kSecond);
  EXPECT_EQ(window.policy.permission_asker(shell::PermissionKind::PointerLock), std::nullopt);
  EXPECT_EQ(window.policy.permission_asker(shell::PermissionKind::Notifications),
            "https://studio.example");
  // Leaving the studio ends this for notifications too: the page shown is no longer of the
  // permission origin.
  window.policy.committed(kOther, 2 * kSecond);
  EXPECT_EQ(window.policy.permission_asker(shell::PermissionKind::Notifications), std::nullopt);
}

}  // namespace
