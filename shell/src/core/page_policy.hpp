#pragma once
// The policy of one web view's page: everything the shell decides about the top document, in
// one portable part that a backend feeds with its engine's events (core/page_events.hpp) and
// whose answers it carries out. The backend keeps no mark, record or state of the page.
//
// It owns:
// - the record of the top document (core/page_state.hpp) that every part judges by, updated
//   when a load commits, before any part hears of it;
// - the marks of the navigations the top document announced and of the program's own loads
//   (core/navigation_judgement.hpp, core/navigation_protocol.hpp), and the last address of the
//   top document it let load;
// - the error page's failed address, its tries and their delays (core/load_error.hpp);
// - the new-window gate, what the top document saw of the user's input (for permissions),
//   and the last reload after a crash.
//
// The order of its parts, for each event, is written here once:
//   navigation asked  the error page's reload (a try, now), then the navigation guard
//   response asked    the guard (the top document's loads nobody judged before they began),
//                     then a frame's download (refused), then a server's 502, 503 or 504
//   committed         the record, then the error page's tries end (unless it is the error page
//                     that committed), then the input facts are forgotten, then a frame's
//                     about: document gives way to the web page the window had
//   load failed       the load the web process held back and addresses the view cannot show
//                     (no error page), then a fault of the network or the server
//   certificate       the error page, saying the connection is not safe; never an exception
//   process ended     a reload, or the error page when the reload did not cure it in 10 s
//
// What the guard decides: the program's own pages (the local content) are reached by the
// program's loads alone (and by local pages themselves, and the one page a test build opens to
// pages); a navigation of the top document goes to the program's navigation rule before it
// starts; a frame's goes its own way, named to the web process so that it holds the load back
// should it be the top document's after all; a load of the top document nothing judged before
// it began (a move through the history) is judged when its answer arrives; an about: document
// a frame sent the top document to is replaced by the web page the window had. Requests for
// new windows never open one: those that cannot be shown to come from the top document's
// origin are dropped, and those without the user's gesture reach the rule at most once in two
// seconds (NewWindowGate). The error page is shown for faults of web addresses of the top
// document; its first try goes to the failed address after 1 s, the later ones to the start
// address, after 2, 4 ... up to 30 s; at once on the network's return and on its own reload.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/navigation_judgement.hpp"
#include "core/page_events.hpp"
#include "core/page_state.hpp"
#include "core/permission_asker.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/url.hpp"

namespace shell {

// The program's judgement of an address the top document would go to: true lets it load
// there; false keeps it out (the program opens it elsewhere as it sees fit). Must not throw.
using NavigationRule = std::function<bool(const Url&)>;

struct PagePolicySettings {
  std::string start_address;
  std::string local_scheme;
  std::string error_page;           // its local address without query; empty: none
  std::string page_openable_local;  // a local address pages may open; empty: none
  // The origin whose permission requests are put to the user; nothing: every one is refused.
  std::optional<std::string> permission_origin;
};

class PagePolicy {
 public:
  // A reload after a crash that crashes again this soon gives way to the error page.
  static constexpr std::int64_t kCrashQuietUs = 10'000'000;

  // `rule`: empty lets every address of the top document load.
  PagePolicy(PagePolicySettings settings, NavigationRule rule);

  const PageState& page() const { return page_; }
  const PageKinds& kinds() const { return kinds_; }
  bool has_error_page() const { return !settings_.error_page.empty(); }
  // Whether permission requests are put to the user at all.
  bool puts_permissions() const { return settings_.permission_origin.has_value(); }

  // The window's first load: its start address.
  PageAnswer start(std::int64_t now_us);

  // The engine's questions and reports, in the order they come.
  PageAnswer navigation_asked(const NavigationAsked& event, std::int64_t now_us);
  PageAnswer response_asked(const ResponseAsked& event, std::int64_t now_us);
  void load_started();
  PageAnswer committed(std::string_view address, std::int64_t now_us);
  void load_finished();
  PageAnswer load_failed(const LoadFailed& event, std::int64_t now_us);
  // The server's certificate failed its check on a load of `address`.
  PageAnswer certificate_failed(std::string_view address, std::string detail, std::int64_t now_us);
  PageAnswer process_ended(const ProcessEnded& event, std::int64_t now_us);
  // The record names no page until the next commit (the backend lost track of it).
  void forget_page();

  // What the top document's isolated world reports.
  void navigation_announced(std::string_view address, std::int64_t now_us);
  void top_document_clicked(std::int64_t now_us);
  // What the top document saw of the user's input: the JSON text of InputFacts.
  void input_seen(std::string_view facts_json);

  // The web process held back a load of the top document it was not told of.
  PageAnswer held_back(std::string_view address, std::int64_t now_us);
  // A request for a new window: at most an OpenElsewhere action.
  PageAnswer new_window_asked(const NewWindowAsked& event, std::int64_t now_us);

  // The error page's planned try is due / the system reports the network back.
  PageAnswer try_due(std::int64_t now_us);
  PageAnswer network_available(std::int64_t now_us);

  // The origin whose answer decides a permission request of `kind` (nothing: the list of
  // devices), or nothing: refused without a question (core/permission_asker.hpp).
  std::optional<std::string> permission_asker(std::optional<PermissionKind> kind) const;
  // Whether the engine may send a document request (of the top document or of a frame) for
  // `address`: only for a navigation the policy let go ahead in the last kLetThroughUs, since
  // an engine may begin the request while it asks about the navigation.
  bool document_request_allowed(std::string_view address, std::int64_t now_us) const;
  static constexpr std::int64_t kLetThroughUs = 60'000'000;
  static constexpr std::size_t kLetThroughCapacity = 64;

  // Whether a download the engine began may go on: only from the top document of the home
  // origin, for an address of that origin, and not a frame's load turned into one.
  bool download_allowed(const DownloadAsked& event) const;

 private:
  // The guard's parts.
  bool guard_navigation(const NavigationAsked& event, std::int64_t now_us, PageAnswer& answer);
  bool guard_response(const ResponseAsked& event);
  bool guard_failure(const LoadFailed& event);
  void guard_committed(std::int64_t now_us, PageAnswer& answer);
  bool is_local(std::string_view address) const;
  bool web_view_shows(std::string_view address) const;
  bool local_allowed(std::string_view address, bool program_own) const;
  bool ask(std::string_view address) const;

  // The error page's parts.
  bool error_page_reload(const NavigationAsked& event, std::int64_t now_us, PageAnswer& answer);
  void show_error_page(const LoadError& error, std::string_view failed, std::int64_t now_us,
                       PageAnswer& answer);
  void try_again(std::int64_t now_us, PageAnswer& answer);
  void error_page_committed(PageAnswer& answer);
  bool showing_error_page() const { return page_.kind == PageKind::ErrorPage; }

  // Marks `address` as the program's own navigation and moves the page there.
  void program_load(const std::string& address, std::int64_t now_us, PageAnswer& answer);

  PagePolicySettings settings_;
  NavigationRule rule_;
  PageKinds kinds_;
  PageState page_;

  TopNavigationMarks marks_;
  TopNavigationMarks program_marks_;  // the program's own navigations, marked before they start
  NewWindowGate new_windows_;
  std::string approved_;       // the last address of the top document let load
  std::string last_web_page_;  // the last web document (http, https) that committed

  std::string failed_;  // the address that failed; empty while a working page is shown
  int failures_ = 0;    // failed tries in a row
  bool try_planned_ = false;

  struct LetThrough {
    std::string address;
    std::int64_t time_us;
  };
  std::deque<LetThrough> let_through_;  // the navigations let go ahead, oldest first

  std::optional<std::int64_t> last_recovery_us_;  // the last reload after a crash
  InputFacts input_facts_;
};

}  // namespace shell
