#pragma once
// What a backend tells the page policy (core/page_policy.hpp) of its web view's top document,
// and what the policy answers, in words of no engine. A backend translates its engine's
// signals into these events and carries out the answers; it judges nothing itself. Times are
// monotonic microseconds, given with each event so that the policy reads no clock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/load_error.hpp"

namespace shell {

// The engine is about to start a navigation, of the top document or of a frame.
struct NavigationAsked {
  std::string address;
  std::string view_address;  // the address the view shows now
  // Whether the engine says it is the top document's navigation; nothing when it does not say
  // (the policy then tells by the top document's announcements).
  std::optional<bool> top_document;
  bool redirect = false;      // a server redirect of a load already under way (a hop)
  bool user_gesture = false;  // the user's click or key started it
  bool back_forward = false;  // a move through the history
  bool reload = false;        // the document reloads itself (its button, the reload keys)
};

// The answer to a load arrived; the engine asks whether to take it.
struct ResponseAsked {
  std::string address;
  bool top_document = false;      // the top document's main resource
  int status = 0;                 // the HTTP status; 0 for none
  bool becomes_download = false;  // the view would save it rather than show it
};

// Why a load of the top document ended without committing.
enum class LoadFailure {
  CannotShow,  // an address the view cannot show itself (mailto:, tel: ...)
  Deliberate,  // cancelled, stopped by a policy decision, turned into a download
  Fault,       // the network, the certificate or the server: `error` says which
};

struct LoadFailed {
  std::string address;
  LoadFailure failure = LoadFailure::Fault;
  LoadError error;             // for a Fault
  bool still_loading = false;  // a load that replaced the failed one is under way already
};

// The page's web process ended other than at the program's request.
struct ProcessEnded {
  bool exceeded_memory = false;
  std::string view_address;  // the address the view shows now
};

// A request for a new window (a link aimed at one, window.open).
struct NewWindowAsked {
  std::string address;  // empty: a window without an address
  std::optional<std::string> referer;
  bool user_gesture = false;
};

// A download the engine began for the view.
struct DownloadAsked {
  std::string address;
  std::optional<std::string> fetch_destination;  // its Sec-Fetch-Dest header, when it has one
};

// The answer to the engine: go its own way; stop what it asked about (nothing of it is sent
// or shown); or, for a failure, the policy has taken care of it (the engine shows no text of
// its own).
enum class Verdict { Proceed, Refuse, Handled };

// What the backend carries out, in the order given.
struct PageAction {
  enum class Kind {
    LoadAsProgram,      // load `address` as the program's own navigation (marked already)
    ReplaceAsProgram,   // the error page replaces itself in the history with `address`; where
                        // the page cannot run the script, a plain load of `address` instead
    LoadAsTopDocument,  // load `address` for the top document, as a page's navigation
    Reload,             // load the current document again
    TellPlaced,         // name `address` to the web process as the top document's load
    TellUnplaced,       // name `address` to the web process as a frame's load
    ScheduleTry,        // a try after `seconds`; replaces any that is planned
    CancelTry,          // no try is planned any more
    OpenElsewhere,      // hand `address` to the program's new-window rule
    DownloadRefused,    // tell the user a download was refused
  };
  Kind kind;
  std::string address;
  int seconds = 0;

  bool operator==(const PageAction&) const = default;
};

struct PageAnswer {
  Verdict verdict = Verdict::Proceed;
  std::vector<PageAction> actions;
};

}  // namespace shell
