#pragma once
// Shows a page of the local content in place of a window's page that cannot be shown, and
// tries the failed address again until it loads.
//
// The top document's load failing on the network (the host not found, the connection refused
// or broken, no answer), a certificate that fails its check (never bypassed), an answer 502,
// 503 or 504, or the web process ending again right after the page was reloaded for it: the
// view loads the error page (see core/load_error.hpp for what its address tells it). The
// failed address is tried again after 1 s, then 2, 4 ... up to 30 s between tries, and at once
// when the network monitor reports the network available again. The error page is local
// content: it has the local origin's grant and nothing else, and the page scripts see it as
// the local page it is. When any other page commits, the retries end; a network change while
// a working page is shown reloads nothing.
//
// Cancelled loads, loads the navigation hook stopped, downloads and addresses that are not
// http or https are not failures here: they keep the page on screen.

#include <webkit2/webkit2.h>

#include <string>

#include "core/load_error.hpp"
#include "gtk/gobject_ref.hpp"

namespace shell {

class LoadErrorPage {
 public:
  // `page`: the error page's local address, without query; empty shows WebKit's own.
  explicit LoadErrorPage(std::string page);
  ~LoadErrorPage();
  LoadErrorPage(const LoadErrorPage&) = delete;
  LoadErrorPage& operator=(const LoadErrorPage&) = delete;

  void connect(WebKitWebView* view);
  void disconnect();

  // The web process ended again soon after the page was reloaded for it.
  void show_crashed(WebKitWebProcessTerminationReason reason);

 private:
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
  static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                GTlsCertificateFlags errors, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean on_retry_timer(gpointer self);

  bool is_error_page(const char* uri) const;
  // Shows the error page for a failed load of `failed_uri` and plans the next try.
  void show(const LoadError& error, const std::string& failed_uri);
  void retry();
  // Moves the view to the address; from the error page by replacing it in the history.
  void go_to(const std::string& address);
  void stop_timer();

  std::string page_;
  WebKitWebView* view_ = nullptr;
  GObjectRef<GNetworkMonitor> monitor_;
  guint timer_ = 0;
  std::string target_;  // the address to try again; empty while a working page is shown
  int failures_ = 0;    // failed tries in a row
  bool showing_error_page_ = false;  // the committed document is the error page
};

}  // namespace shell
