#pragma once
// When a window's page cannot be shown: which failures get the error page, what it is told,
// and when the page is tried again. Portable; the backend maps its own errors onto the kinds.
//
// The error page is a page of the local content. Its address carries, in its query:
//   reason  one of the kind names below ("offline", "host", "refused", "reset", "timeout",
//           "tls", "unavailable", "crashed", "failed");
//   detail  the technical reason, as plain text;
//   retry   the seconds until the next automatic try (a decimal number).
// Each value is percent-encoded as a URI component, so the page reads it with URLSearchParams.
// Where a try goes is never in the address: the page asks for one by reloading itself, and the
// shell decides the address.

#include <string>
#include <string_view>

namespace shell {

enum class LoadErrorKind {
  Offline,       // the network is unreachable
  HostNotFound,  // the host name does not resolve
  Refused,       // nothing listens there
  Reset,         // the connection broke before an answer came
  TimedOut,      // no answer in time
  Tls,           // the server's certificate failed its check: never bypassed
  Unavailable,   // the server answered 502, 503 or 504
  Crashed,       // the page's process ended, and loading the page again did not cure it
  Failed,        // any other failure of the page's load
};

struct LoadError {
  LoadErrorKind kind = LoadErrorKind::Failed;
  std::string detail;
};

// The name the error page knows the kind by.
std::string_view load_error_reason(LoadErrorKind kind);

// A status of the top document's answer that means the server cannot serve it just now.
bool is_unavailable_status(int status);

// Seconds before the next try after `failures` failures in a row (1 or more): 1, 2, 4, ...
// doubling up to 30 and staying there.
int retry_delay_seconds(int failures);

// The address of the error page: `page` (a local address without query), told the error and
// the seconds until the next try.
std::string load_error_address(std::string_view page, const LoadError& error, int retry_seconds);

}  // namespace shell
