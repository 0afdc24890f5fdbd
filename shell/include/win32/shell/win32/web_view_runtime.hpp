#pragma once
// The system web view's runtime (WebView2), looked for as its vendor documents it, and the
// dialog shown when it is missing.

#include <functional>
#include <optional>
#include <string>

namespace shell::win32 {

// The version of the runtime this user can run, as the loader beside the program finds it
// (shell/win32/web_view_loader.hpp): the runtime the program's environment would be created on.
// Nothing when the loader is missing or finds no runtime: every failure to find it counts as
// missing.
std::optional<std::string> installed_web_view_runtime();

// Shows the missing-runtime task dialog (core/web_view_runtime.hpp: title "Error", the error
// icon, one OK button, Escape cancels, no owner window) and returns once the user has closed
// it. A click on its link calls `open_link` with the download page's address, which the
// program itself put there, and leaves the dialog open. False, at once, when the system
// cannot show it.
bool show_missing_runtime_dialog(const std::function<void(const std::string&)>& open_link);

// Brings the missing-runtime dialog of this thread to the front, restored and with the focus;
// false when none shows.
bool raise_missing_runtime_dialog();

}  // namespace shell::win32
