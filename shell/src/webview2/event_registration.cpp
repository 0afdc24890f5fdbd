/*
 * Builds the Error for something that cannot be registered, ending with the system's text for the
 * HRESULT.
 */
#include "shell/webview2/event_registration.hpp"

#include "win32/error_text.hpp"

namespace shell::webview2::registration_detail {

Error failed(const std::string& what, HRESULT result) {
  return fail(what + " cannot be registered: " + win32::hresult_text(result));
}

}  // namespace shell::webview2::registration_detail
