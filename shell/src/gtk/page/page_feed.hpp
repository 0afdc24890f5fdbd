#pragma once
// Feeds a window's page policy (core/page_policy.hpp) with its web view's events and carries
// out its answers. Every page signal of the view is connected here, and nowhere else: the
// engine's policy decisions, the load's progress, its failures (a certificate's included), the
// web process's end and its held-back loads (core/navigation_protocol.hpp), requests for new
// windows and for permissions, and what the top document's isolated world reports (its
// navigations, its clicks, where the user's input went). The network monitor and the error
// page's timer feed it too. This part judges nothing: it translates WebKit's words into the
// policy's and back.
//
// program_load() is the only way the shell moves the page: the policy's loads, the error
// page's replacements of itself, the reload after a crash.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/page_policy.hpp"
#include "gtk/gobject_ref.hpp"
#include "gtk/page/permission_prompt.hpp"
#include "gtk/signal_connection.hpp"
#include "gtk/window/window_notice.hpp"
#include "shell/platform/app.hpp"

namespace shell {

class PageFeed {
 public:
  // `policy`, `permissions` and `notice` are the window's; they outlive this part.
  PageFeed(PagePolicy& policy, std::string window_label, NewWindowHook new_window,
           PermissionPrompt& permissions, std::shared_ptr<WindowNotice> notice);
  ~PageFeed();
  PageFeed(const PageFeed&) = delete;
  PageFeed& operator=(const PageFeed&) = delete;

  // The scripts of the top document's isolated world. Call before the view exists.
  void add_scripts(WebKitUserContentManager* scripts) const;
  void connect(WebKitUserContentManager* scripts, WebKitWebView* view);
  // Nothing of this part runs after it.
  void disconnect();

  // The window's first load.
  void start();

 private:
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void load_changed(WebKitLoadEvent event);
  bool load_failed(const char* uri, const GError* error);
  bool certificate_failed(const char* uri, GTlsCertificateFlags errors);
  void process_ended(WebKitWebProcessTerminationReason reason);
  bool user_message(WebKitUserMessage* message);
  void new_window(WebKitNavigationAction* action);
  void permission_requested(WebKitPermissionRequest* request);

  // Carries out the policy's answer: its verdict on `decision` (when there is one), then its
  // actions in order. Returns whether the engine is to leave the event alone.
  bool carry_out(const PageAnswer& answer, WebKitPolicyDecision* decision = nullptr);
  void carry_out(const PageAction& action);
  void program_load(const PageAction& action);
  void tell_web_process(const char* message_name, const std::string& address);
  // The script message handlers of the isolated world this part listens to.
  std::vector<const char*> handlers() const;

  PagePolicy& policy_;
  std::string window_label_;
  NewWindowHook new_window_;
  PermissionPrompt& permissions_;
  std::shared_ptr<WindowNotice> notice_;
  WebKitWebView* view_ = nullptr;
  GObjectRef<WebKitUserContentManager> scripts_;
  GObjectRef<GNetworkMonitor> monitor_;
  std::vector<SignalConnection> connections_;
  ScopedTimeout try_timer_;
};

}  // namespace shell
