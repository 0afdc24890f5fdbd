/*
 * Builds the dialog's text from one address constant, used as both the link's target and its
 * visible label, so the two cannot differ.
 */
#include "core/web_view_runtime.hpp"

namespace shell::web_view_runtime {

std::string missing_runtime_text() {
  const std::string address = kDownloadAddress;
  return "Could not find the WebView2 Runtime.\n\n"
         "Make sure it is installed or download it from <a href=\"" +
         address + "\">" + address +
         "</a>\n\n"
         "You may have it installed on another user account, but it is not available for this "
         "one.\n";
}

}  // namespace shell::web_view_runtime
