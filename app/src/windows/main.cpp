// Quillmarch Studio on Windows: takes no options; a second launch hands over to the running
// one. The start-up order up to the web view: the single-instance check, then the web view's
// runtime. Without the runtime the program says so in the missing-runtime dialog and ends
// with a failed start's status. The window on the runtime is not built into this program yet:
// where the runtime is found, the program says that and ends with the same status, never as
// if it had run.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "main/application_identifier.hpp"
#include "main/failed_start.hpp"
#include "shell/platform/external_programs.hpp"
#include "shell/win32/single_instance.hpp"
#include "shell/win32/web_view_runtime.hpp"

namespace {

using quillmarch::failed_to_open;

// A later launch brings forward what this instance shows: for now the missing-runtime dialog,
// when it shows. Its arguments and working folder are not used.
void activate(const std::vector<std::string>&, const std::string&) {
  (void)shell::win32::raise_missing_runtime_dialog();
}

// The dialog's link, the runtime's download page, to the default browser; a failure to start
// it leaves the dialog as it was.
void open_link(const std::string& address) { (void)shell::open_with_default_handler(address); }

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  const std::string identifier = quillmarch::application_identifier();
  if (identifier.empty()) return failed_to_open("the application manifest has no identifier");
  std::optional<shell::win32::InstanceClaim> claim =
      shell::win32::claim_single_instance(identifier, activate);
  // A second launch has handed over: it ends here with status 0, whatever the hand-off's fate.
  if (!claim) return 0;

  if (!shell::win32::installed_web_view_runtime()) {
    const int status = failed_to_open(
        "Failed to setup app: error encountered during setup hook: the WebView2 Runtime is not "
        "installed");
    if (!shell::win32::show_missing_runtime_dialog(open_link))
      failed_to_open("the missing-runtime dialog could not be shown");
    return status;
  }
  return failed_to_open(
      "the WebView2 Runtime is installed, but this build of the program has no window on it "
      "yet");
}
