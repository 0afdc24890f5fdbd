#pragma once
// What the WebView2 runtime says of a window's page, fed to the page policy
// (core/page_policy.hpp), and the policy's answers carried out on the web view. The runtime
// names the frame of every navigation, so the policy is told which document asks.

#include <WebView2.h>

#include <functional>
#include <vector>

#include "core/page_policy.hpp"
#include "shell/core/local_content.hpp"
#include "shell/platform/app.hpp"
#include "shell/webview2/event_registration.hpp"
#include "shell/webview2/handler.hpp"

namespace shell {

class PageFeed {
 public:
  // `open_elsewhere`: the new-window hook, given the addresses the policy opens elsewhere.
  // `local_content`, served on `local_scheme` (registered with the environment), may be none.
  PageFeed(PagePolicy& policy, std::string window_label, NewWindowHook open_elsewhere,
           std::string local_scheme, const LocalContent* local_content);
  PageFeed(const PageFeed&) = delete;
  PageFeed& operator=(const PageFeed&) = delete;
  ~PageFeed();

  // Registers for the web view's events. Failure: the first registration the runtime refused
  // ("<event> cannot be registered: ..."): a window whose navigations could not be judged is
  // not built.
  Result<void> connect(webview2::ComPtr<ICoreWebView2Environment> environment,
                       webview2::ComPtr<ICoreWebView2> view);
  // Removes every registration; nothing reaches the policy afterwards.
  void disconnect();
  // The window's first load.
  void start();

 private:
  void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args, bool top_document);
  void content_loading();
  void navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  void process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args);
  void permission_requested(ICoreWebView2PermissionRequestedEventArgs* args);
  void resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  // Answers `args` with `status` and `body` of `content_type`; false when the runtime refused.
  bool respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status,
               const std::string& body, const std::string& content_type);
  void schedule_try(int seconds);
  void cancel_try();
  static void CALLBACK try_due(HWND, UINT, UINT_PTR timer, DWORD);

  void carry_out(const PageAnswer& answer);
  void carry_out(const PageAction& action);
  std::string view_address() const;

  PagePolicy& policy_;
  std::string window_label_;
  NewWindowHook open_elsewhere_;
  std::string local_scheme_;
  const LocalContent* local_content_;
  UINT_PTR try_timer_ = 0;  // the error page's planned try, a timer of the thread
  webview2::ComPtr<ICoreWebView2Environment> environment_;
  webview2::ComPtr<ICoreWebView2> view_;
  std::vector<webview2::EventRegistration> registrations_;
  // The address of each top-document navigation under way, by the runtime's navigation id,
  // for the failure that names only the id.
  std::vector<std::pair<UINT64, std::string>> navigations_;
};

}  // namespace shell
