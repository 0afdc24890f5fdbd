#pragma once
// What the program decides about the system web view's runtime (WebView2): whether a version
// its installer recorded names an installed runtime, and the dialog shown when none is.

#include <string>
#include <string_view>

namespace shell::web_view_runtime {

// Whether `version`, the "pv" value of the runtime's client registry key, names an installed
// runtime: the runtime's installer leaves it empty or "0.0.0.0" when the runtime is gone.
bool names_installed_runtime(std::string_view version);

// The runtime's download page, the one link of the missing-runtime dialog.
inline constexpr const char* kDownloadAddress =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The missing-runtime dialog: title "Error", and this text, three paragraphs separated by blank
// lines and a line break at the end, whose second paragraph ends with kDownloadAddress as a
// link (<a href="...">...</a>, as a task dialog with links marks them) showing the address.
inline constexpr const char* kMissingRuntimeTitle = "Error";
std::string missing_runtime_text();

}  // namespace shell::web_view_runtime
