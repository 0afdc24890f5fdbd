#pragma once
// What the shell decides about a web view's navigations and requests for new windows before
// it asks the program's hooks. The engine asks about every navigation, the top document's and
// its frames' alike, without saying whose it is; these rules tell them apart from what the
// top document announces and what the view shows, and keep a flood of new windows away from
// the new-window hook.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/navigation_protocol.hpp"

namespace shell {

// Navigations the top document announced as it began them (the Navigation API's `navigate`
// event), waiting for the engine's question about them (core/navigation_protocol.hpp, step 1).
// Times are monotonic microseconds.
class TopNavigationMarks {
 public:
  // A mark is forgotten once it is this old, or when more than kCapacity wait.
  static constexpr std::int64_t kLifetimeUs = navigation_protocol::kMarkLifetimeUs;
  static constexpr std::size_t kCapacity = navigation_protocol::kMarkCapacity;

  void announce(std::string_view address, std::int64_t now_us);

  // True when `address` was announced: that mark and every older one are used up. A mark the
  // page cancelled after announcing it is used up by the next announced navigation.
  bool take(std::string_view address, std::int64_t now_us);

 private:
  void forget_old(std::int64_t now_us);

  struct Mark {
    std::string address;
    std::int64_t time_us;
  };
  std::deque<Mark> marks_;
};

// The same document address, fragments aside: the engine and the page differ about them.
bool same_document_address(std::string_view a, std::string_view b);

// What the engine tells about one navigation it is about to start.
struct NavigationFacts {
  std::string_view address;
  bool redirect = false;          // a server redirect of a load already under way
  std::string_view view_address;  // the address the view shows now
  bool top_load_pending = false;  // the top document's own load has started, not committed
  bool announced = false;         // the top document announced it (TopNavigationMarks)
};

// True for a navigation of the top document: one it announced, or a redirect of its own
// pending load (the view takes a redirect's address before the engine asks about it). Every
// other navigation is a frame's, or one started for the top document from outside it, which
// the response check catches.
bool is_top_document_navigation(const NavigationFacts& facts);

// Where a request for a new window comes from, as far as the shell can show it.
enum class RequestSource {
  TopOrigin,    // a document of the top document's origin (its Referer says so)
  OtherOrigin,  // a document of another origin (its Referer says so)
  Unknown,      // nothing shows it: the request carries no Referer (the page's referrer policy,
                // `noreferrer`, an http target from an https page)
};

// The source a request's Referer shows against the top document's origin.
RequestSource request_source(std::optional<std::string_view> referer, std::string_view top_origin);

// Which requests for a new window go on to the new-window hook.
class NewWindowGate {
 public:
  // At most one request without the user's gesture in this time.
  static constexpr std::int64_t kQuietUs = navigation_protocol::kNewWindowQuietUs;
  // A request without a Referer counts as the top document's only this soon after the user
  // clicked in the top document itself (frames' clicks stay in their own documents).
  static constexpr std::int64_t kClickUs = navigation_protocol::kNewWindowClickUs;

  // The user clicked in the top document (a trusted click or auxclick event there).
  void top_document_clicked(std::int64_t now_us);

  // A request that cannot be shown to come from the top document's origin counts as a frame's
  // of another origin and never passes: one of another origin, and one without a Referer
  // unless the user's gesture made it right after a click in the top document. Of the rest,
  // one made with the user's gesture always passes, one without when no other without a
  // gesture passed in the last two seconds. Times are monotonic microseconds.
  bool admit(RequestSource source, bool user_gesture, std::int64_t now_us);

 private:
  std::optional<std::int64_t> last_ungestured_us_;
  std::optional<std::int64_t> last_top_click_us_;
};

}  // namespace shell
