#pragma once
// What the program shows about the system web view's runtime (WebView2): the dialog shown when
// none is installed.

#include <string>

namespace shell::web_view_runtime {

// The runtime's download page, the one link of the missing-runtime dialog.
inline constexpr const char* kDownloadAddress =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The missing-runtime dialog: title "Error", and this text, three paragraphs separated by blank
// lines and a line break at the end, whose second paragraph ends with kDownloadAddress as a
// link (<a href="...">...</a>, as a task dialog with links marks them) showing the address.
inline constexpr const char* kMissingRuntimeTitle = "Error";
std::string missing_runtime_text();

}  // namespace shell::web_view_runtime
