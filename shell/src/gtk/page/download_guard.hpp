#pragma once
// Downloads of one window's web view. A download is taken only from the window's top
// document while that document is of the window's home origin (the origin of its start
// address), and only for an address of that origin (a blob: address made there included).
// Anything else is refused before a byte is written: a download started by a frame (a
// frame's load whose answer is an attachment or a type the view cannot show, seen in the
// response decision, where WebKit says whether the load is the top document's), a link's
// download of another origin or of a data: address (whose origin is opaque: WebKit does not
// say which frame made it), and any download while a page of another origin is shown. A
// link's download in a frame of the home origin looks to WebKit 2.50 like one of the top
// document (no frame is named for it) and is taken as such.
//
// A download that is taken goes to the user's download folder (shell/user_folders.hpp) under
// its cleaned suggested name, or the first free "name (n).ext": no file of the user's is ever
// replaced or removed (posix/download_file.hpp); a failed or cancelled download leaves
// nothing. The window tells the user each outcome (core/download_notice.hpp): where the file
// went, that it failed and why, or that it was refused. A line break in a link's download
// attribute never reaches the engine (download_attribute_guard.js): the file lands under the
// name without it.

#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>

#include "core/page_policy.hpp"
#include "gtk/window/window_notice.hpp"

namespace shell {

class DownloadGuard {
 public:
  // `policy`: the window's page policy, which judges each download.
  DownloadGuard(const PagePolicy& policy, std::shared_ptr<WindowNotice> notice);
  ~DownloadGuard();
  DownloadGuard(const DownloadGuard&) = delete;
  DownloadGuard& operator=(const DownloadGuard&) = delete;

  // Before the web view is made from `scripts`.
  static void add_scripts(WebKitUserContentManager* scripts);
  void connect(WebKitWebView* view);
  // Also stops the downloads under way and removes what they wrote.
  void disconnect();

  // A download the web context began (the program's one listener hands each to every
  // window in turn): false when it is not of this window's view.
  bool take(WebKitDownload* download);

  struct Transfer;

 private:
  bool allowed(WebKitDownload* download) const;
  void refuse() const;

  const PagePolicy& policy_;
  std::shared_ptr<WindowNotice> notice_;
  std::shared_ptr<std::set<Transfer*>> live_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace shell
