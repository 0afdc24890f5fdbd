#pragma once
// Shows a page of the local content in place of a window's page that cannot be shown, and
// tries the failed address again until it loads.
//
// The top document's load failing on the network (the host not found, the connection refused
// or broken, no answer), a certificate that fails its check (never bypassed), an answer 502,
// 503 or 504, or the web process ending again right after the page was reloaded for it: the
// view loads the error page (see core/load_error.hpp for what its address tells it). The
// failed address is tried once, after 1 s; the tries after it, after 2, 4 ... up to 30 s, load
// the window's start address, so that a page that failed for good (a path that always answers
// 503, say) never keeps the window from its start page. A try comes at once when the network
// monitor reports the network available again, and when the error page is reloaded (its
// "try again" button, the reload keys). The error page is local content: it has the local
// origin's grant and nothing else, the page scripts see it as the local page it is, and its
// address carries what it shows, never where a try goes: only the shell's own loads reach it
// (gtk/navigation_guard.hpp). When any other page commits, the retries end; a network change
// while a working page is shown reloads nothing.
//
// Cancelled loads, loads the navigation hook stopped, downloads and addresses that are not
// http or https are not failures here: they keep the page on screen.

#include <webkit2/webkit2.h>

#include <string>

#include "core/load_error.hpp"
#include "core/page_state.hpp"
#include "gtk/gobject_ref.hpp"
#include "gtk/navigation_guard.hpp"

namespace shell {

class LoadErrorPage {
 public:
  // `page`: the error page's local address, without query; empty shows WebKit's own.
  // `start_address`: where the tries go after the first. `record`: the window's record of its
  // top document. The guard makes the loads.
  LoadErrorPage(std::string page, std::string start_address, const PageState& record,
                NavigationGuard& guard);
  ~LoadErrorPage();
  LoadErrorPage(const LoadErrorPage&) = delete;
  LoadErrorPage& operator=(const LoadErrorPage&) = delete;

  void connect(WebKitWebView* view);
  void disconnect();

  // The web process ended again soon after the page was reloaded for it.
  void show_crashed(WebKitWebProcessTerminationReason reason);

  // The window's page events, in the order the window calls them. Each returns true when it
  // has decided (the decision) or handled (the failure) the event itself.
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void committed();
  bool load_failed(const char* uri, const GError* error);

 private:
  static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                GTlsCertificateFlags errors, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean on_retry_timer(gpointer self);

  bool decide_response(WebKitPolicyDecision* decision);
  bool showing_error_page() const { return record_.kind == PageKind::ErrorPage; }
  // Shows the error page for a failed load of `failed_uri` and plans the next try.
  void show(const LoadError& error, const std::string& failed_uri);
  void retry();
  // Moves the view to the address; from the error page by replacing it in the history.
  void go_to(const std::string& address);
  void stop_timer();

  std::string page_;
  std::string start_address_;
  const PageState& record_;
  NavigationGuard& guard_;
  WebKitWebView* view_ = nullptr;
  GObjectRef<GNetworkMonitor> monitor_;
  guint timer_ = 0;
  std::string target_;  // the address that failed; empty while a working page is shown
  int failures_ = 0;    // failed tries in a row
};

}  // namespace shell
