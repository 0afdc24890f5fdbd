// Building a window on Windows: on the system web view's runtime, looked for first.

#include "shell/platform/app.hpp"
#include "shell/platform/external_programs.hpp"
#include "shell/win32/web_view_runtime.hpp"

namespace shell {

Result<Window*> WindowBuilder::build() {
  if (!win32::installed_web_view_runtime()) {
    // The user is told, and may fetch the runtime from the dialog's link, before the window's
    // building fails; a launch meanwhile brings the dialog forward.
    if (!win32::show_missing_runtime_dialog(
            [](const std::string& address) { (void)open_with_default_handler(address); }))
      return fail("the WebView2 Runtime is not installed, and the dialog saying so could not "
                  "be shown");
    return fail("the WebView2 Runtime is not installed");
  }
  return fail("the WebView2 Runtime is installed, but this build of the program has no window "
              "on it yet");
}

}  // namespace shell
