#pragma once
// What the WebView2 runtime says of a window's page, fed to the page policy
// (core/page_policy.hpp), and the policy's answers carried out on the web view. The runtime
// names the frame of every navigation, so the policy is told which document asks.

#include <WebView2.h>

#include <functional>
#include <vector>

#include "core/page_policy.hpp"
#include "shell/platform/app.hpp"
#include "shell/webview2/event_registration.hpp"
#include "shell/webview2/handler.hpp"

namespace shell {

class PageFeed {
 public:
  // `open_elsewhere`: the new-window hook, given the addresses the policy opens elsewhere.
  PageFeed(PagePolicy& policy, std::string window_label, NewWindowHook open_elsewhere);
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

  void carry_out(const PageAnswer& answer);
  void carry_out(const PageAction& action);
  std::string view_address() const;

  PagePolicy& policy_;
  std::string window_label_;
  NewWindowHook open_elsewhere_;
  webview2::ComPtr<ICoreWebView2Environment> environment_;
  webview2::ComPtr<ICoreWebView2> view_;
  std::vector<webview2::EventRegistration> registrations_;
  // The address of each top-document navigation under way, by the runtime's navigation id,
  // for the failure that names only the id.
  std::vector<std::pair<UINT64, std::string>> navigations_;
};

}  // namespace shell
