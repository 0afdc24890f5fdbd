/*
 * Turns a load failure into the error page's address and works out the wait before the next try;
 * everything here is computed from the arguments alone.
 */
#include "core/load_error.hpp"

#include <algorithm>

#include "core/url_percent.hpp"

namespace shell {

std::string_view load_error_reason(LoadErrorKind kind) {
  switch (kind) {
    case LoadErrorKind::Offline: return "offline";
    case LoadErrorKind::HostNotFound: return "host";
    case LoadErrorKind::Refused: return "refused";
    case LoadErrorKind::Reset: return "reset";
    case LoadErrorKind::TimedOut: return "timeout";
    case LoadErrorKind::Tls: return "tls";
    case LoadErrorKind::Unavailable: return "unavailable";
    case LoadErrorKind::Crashed: return "crashed";
    case LoadErrorKind::Failed: break;
  }
  // Reached by Failed and by any value outside the enumerators.
  return "failed";
}

bool is_unavailable_status(int status) { return status == 502 || status == 503 || status == 504; }

int retry_delay_seconds(int failures) {
  constexpr int kLongest = 30;
  int delay = 1;
  // Five failures give 16; six give 32, cut to 30 below. Stopping at kLongest also keeps a large
  // count from overflowing the int.
  for (int i = 1; i < failures && delay < kLongest; ++i) delay *= 2;
  return std::min(delay, kLongest);
}

std::string load_error_address(std::string_view page, const LoadError& error, int retry_seconds) {
  using url_detail::EncodeSet;
  using url_detail::percent_encode;
  std::string address(page);
  address += "?reason=";
  address += load_error_reason(error.kind);
  // Encoding keeps a "&" or "#" in the detail from ending the value early.
  address += "&detail=" + percent_encode(error.detail, EncodeSet::component);
  address += "&retry=" + std::to_string(std::max(retry_seconds, 0));
  return address;
}

}  // namespace shell
