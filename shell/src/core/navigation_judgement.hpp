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

namespace shell {

// Navigations the top document announced as it began them (the Navigation API's `navigate`
// event), waiting for the engine's question about them. Times are monotonic microseconds.
class TopNavigationMarks {
 public:
  // A mark is forgotten once it is this old, or when more than kCapacity wait.
  static constexpr std::int64_t kLifetimeUs = 10'000'000;
  static constexpr std::size_t kCapacity = 16;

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

// Which requests for a new window go on to the new-window hook.
class NewWindowGate {
 public:
  // At most one request without the user's gesture in this time.
  static constexpr std::int64_t kQuietUs = 2'000'000;

  // A request from a document of another origin than the top document never passes; one
  // made with the user's gesture always does; one without when no other without a gesture
  // passed in the last two seconds. Times are monotonic microseconds.
  bool admit(bool from_top_origin, bool user_gesture, std::int64_t now_us);

 private:
  std::optional<std::int64_t> last_ungestured_us_;
};

// Whether a request's Referer shows that it comes from a document of `top_origin`. A request
// without a Referer (the page's referrer policy) counts as the top document's: the rate limit
// of NewWindowGate still holds for it.
bool referer_matches_origin(std::optional<std::string_view> referer, std::string_view top_origin);

}  // namespace shell
