#pragma once
// The name a downloaded file gets. The suggested name comes from the web (a
// Content-Disposition header, a link's download attribute, the address): it is outside input
// and never names a path.

#include <string>
#include <string_view>

namespace shell {

// Longest file name the file systems of Linux accept, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// What the web engine adds to a download's name for the file it writes until the download is
// complete (WebKitGTK's "<name>.wkdownload"): that name must fit too.
inline constexpr std::string_view kEnginePartialSuffix = ".wkdownload";

// Longest name a download gets, in bytes.
inline constexpr std::size_t kMaxDownloadNameBytes =
    kMaxFileNameBytes - kEnginePartialSuffix.size();

// The suggested name made into a plain file name: ill-formed UTF-8 becomes U+FFFD; path
// separators ('/', '\'), control characters (C0, DEL, C1) and bidirectional controls are
// dropped; leading dots and spaces and trailing spaces are dropped, so the file is never
// hidden; an empty result is "download". The name keeps within kMaxDownloadNameBytes by
// dropping whole characters from the end of the part before the extension (the whole name
// when the part after the last dot is longer than 31 bytes).
std::string clean_download_name(std::string_view suggested);

// The n-th choice for a clean name: n = 0 is the name itself, then "report (1).csv",
// "report (2).csv", ... ("README (1)" without an extension; only the last dot starts one),
// kept within kMaxDownloadNameBytes the same way.
std::string numbered_name(std::string_view name, unsigned n);

}  // namespace shell
