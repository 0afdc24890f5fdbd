#pragma once
// The system web view's runtime (WebView2), looked for as its vendor documents it, and the
// dialog shown when it is missing.

#include <functional>
#include <optional>
#include <string>

namespace shell::win32 {

// The version of the runtime installed for this user or for the whole machine, as its
// installer records it: the value "pv" of the runtime's client key
// Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}, in
// HKEY_LOCAL_MACHINE (its 32-bit view) and in HKEY_CURRENT_USER. Nothing when neither names an
// installed runtime, or either cannot be read: every failure to find it counts as missing.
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
