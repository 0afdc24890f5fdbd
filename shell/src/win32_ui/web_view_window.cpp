/*
 * Builds a browser window from a native frame and a WebView2 controller that fills it, with one
 * helper feeding pages under the navigation policy and another carrying calls from page scripts.
 * Construction only stores the plan and prepares the helpers. make() then creates the frame, pumps
 * messages until the runtime has answered, installs scripts and hooks, and starts the first load
 * last, so that no document is created without them. Frame events can arrive while the view is
 * still missing. Teardown disconnects the helpers before closing the controller.
 */
#include "win32_ui/web_view_window.hpp"

#if SHELL_WEBVIEW2

#include <optional>

#include "core/page_policy.hpp"
#include "core/top_document_script.hpp"
#include "shell/webview2/environment.hpp"
#include "shell/win32/utf16.hpp"
#include "win32_ui/bridge/bridge.hpp"
#include "win32_ui/frame.hpp"
#include "win32_ui/page_feed.hpp"

namespace shell {

namespace {

using webview2::ComPtr;

class WebViewWindow final : public Window {
 public:
  // The initialisers read plan_, not plan, which has been moved from. Members are built in
  // declaration order, so plan_ must stay declared before policy_, and policy_ before feed_ and
  // bridge_.
  WebViewWindow(WebViewWindowPlan plan, std::function<void()> closed)
      : plan_(std::move(plan)),
        closed_(std::move(closed)),
        policy_(policy_settings(plan_), plan_.navigation),
        feed_(policy_, plan_.decl.label, plan_.new_window, plan_.local_scheme, plan_.local_content),
        bridge_(plan_.bridge, plan_.decl.label, policy_.page()) {}

  // Also runs when make() failed part-way or after the destroyed event, so the helpers may be
  // unconnected or already disconnected, and controller_ may be null.
  ~WebViewWindow() override {
    bridge_.disconnect();
    feed_.disconnect();
    if (controller_) controller_->Close();
  }

  Result<void> make() {
    Frame::Events events;
    events.resized = [this](const RECT& inner) {
      // Sizes that arrive before the controller exists are dropped here; make() catches up with
      // its own put_Bounds once the view is set up.
      if (controller_) controller_->put_Bounds(inner);
    };
    events.activated = [this] {
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    };
    events.destroyed = [this] {
      // The runtime's objects go with the window, before the owner hears of it.
      bridge_.disconnect();
      feed_.disconnect();
      if (controller_) controller_->Close();
      controller_.Reset();
      view_.Reset();
      // Must stay last: the owner may destroy this object during the call.
      if (closed_) closed_();
    };
    Result<std::unique_ptr<Frame>> frame = Frame::create(plan_.decl, std::move(events));
    SHELL_RETURN_IF_FAILED(frame);
    frame_ = std::move(frame.value());

    if (Result<void> view = wait_for_view(); !view) return view;
    if (Result<void> set = set_up_view(); !set) return set;
    controller_->put_Bounds(frame_->inner());
    if (plan_.decl.visible) frame_->show(plan_.decl.focus);
    feed_.start();
    return success();
  }

  const std::string& label() const override { return plan_.decl.label; }

  Result<void> unminimize() override {
    if (!frame_ || !frame_->restore()) return fail("the window cannot be restored");
    return success();
  }
  Result<void> show() override {
    if (!frame_ || !frame_->show(true)) return fail("the window cannot be shown");
    return success();
  }
  Result<void> set_focus(const std::string&) override {
    if (!frame_ || !frame_->bring_to_front()) return fail("the window cannot take the focus");
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return success();
  }

 private:
  // The environment, then the controller on the frame, the thread's messages taken in
  // meanwhile (a later launch's hand-off among them).
  Result<void> wait_for_view() {
    // The runtime may answer after this window gave up waiting and went: its answers then
    // touch nothing.
    struct Pending {
      std::optional<Result<void>> outcome;
      bool abandoned = false;
    };
    // Both callbacks hold this by value, so the flag can still be read after the window is gone.
    // They test it before touching `this`.
    auto pending = std::make_shared<Pending>();
    webview2::create_environment(
        plan_.user_data_folder, {plan_.local_scheme},
        [this, pending](Result<ComPtr<ICoreWebView2Environment>> made) {
          if (pending->abandoned) return;
          if (!made) {
            pending->outcome = std::move(made).take_error();
            return;
          }
          environment_ = std::move(made.value());
          webview2::create_controller(
              environment_.Get(), frame_->handle(),
              [this, pending](Result<ComPtr<ICoreWebView2Controller>> controller) {
                if (pending->abandoned) return;
                if (!controller) {
                  pending->outcome = std::move(controller).take_error();
                  return;
                }
                controller_ = std::move(controller.value());
                if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_)
                  pending->outcome = fail("the window " + plan_.decl.label + " has no web view");
                else pending->outcome = success();
              });
        });
    MSG message;
    // The outcome is tested before each blocking read, so an answer that came while the request
    // was being made does not leave the loop waiting for another message.
    while (!pending->outcome) {
      // The null handle takes messages for all of the thread's windows. The result is 0 for
      // WM_QUIT and -1 for an error; either one abandons the wait.
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        pending->abandoned = true;
        // The quit is for the application's loop: it stays in the queue for it.
        if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
        return fail("the program ended while the window " + plan_.decl.label + " was being made");
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return std::move(*pending->outcome);
  }

  // The settings are best effort: where they cannot be had, the runtime's defaults stand. A script
  // that is not accepted, or a failed connection, fails the window.
  Result<void> set_up_view() {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(plan_.developer_tools ? TRUE : FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
    }
    // Run at every document's creation, before the page's own scripts, in the order added:
    // the bridge first, so that `invoke` is there when the window's own scripts run.
    const std::wstring bridge_script = win32::to_utf16(top_document_script(bridge_.page_script()));
    if (FAILED(view_->AddScriptToExecuteOnDocumentCreated(bridge_script.c_str(), nullptr)))
      return fail("the window " + plan_.decl.label + " cannot take its page scripts");
    for (const auto& [text, top_only] : plan_.scripts) {
      const std::wstring script = win32::to_utf16(top_only ? top_document_script(text) : text);
      if (FAILED(view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr)))
        return fail("the window " + plan_.decl.label + " cannot take its page scripts");
    }
    if (Result<void> fed = feed_.connect(environment_, view_); !fed) return fed;
    return bridge_.connect(view_);
  }

  // Static because the constructor calls it before policy_ and the members after it exist; it
  // depends on the plan alone.
  static PagePolicySettings policy_settings(const WebViewWindowPlan& plan) {
    PagePolicySettings settings;
    settings.start_address = plan.start_address;
    settings.local_scheme = plan.local_scheme;
    // The error page is the local content's: without it the runtime's own error text stands.
    if (plan.local_content != nullptr) settings.error_page = plan.error_page;
    settings.page_openable_local = plan.page_openable_local;
    // Permission requests are refused without a question in this window so far.
    return settings;
  }

  WebViewWindowPlan plan_;
  std::function<void()> closed_;
  std::unique_ptr<Frame> frame_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  PagePolicy policy_;
  PageFeed feed_;
  Bridge bridge_;
};

}  // namespace

Result<std::unique_ptr<Window>> build_web_view_window(WebViewWindowPlan plan,
                                                      std::function<void()> closed) {
  // On the heap before make(), because the frame's events and the runtime's callbacks keep `this`:
  // the address must not change when ownership passes to the caller.
  auto window = std::make_unique<WebViewWindow>(std::move(plan), std::move(closed));
  if (Result<void> made = window->make(); !made) return std::move(made).take_error();
  return std::unique_ptr<Window>(std::move(window));
}

}  // namespace shell

#endif  // SHELL_WEBVIEW2
