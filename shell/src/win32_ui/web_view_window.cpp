#include "win32_ui/web_view_window.hpp"

#if SHELL_WEBVIEW2

#include <optional>

#include "shell/webview2/environment.hpp"
#include "shell/webview2/event_registration.hpp"
#include "shell/win32/utf16.hpp"
#include "win32_ui/frame.hpp"
#include "core/top_document_script.hpp"

namespace shell {

namespace {

using webview2::ComPtr;
using webview2::EventRegistration;

class WebViewWindow final : public Window {
 public:
  WebViewWindow(WebViewWindowPlan plan, std::function<void()> closed)
      : plan_(std::move(plan)), closed_(std::move(closed)) {}

  ~WebViewWindow() override {
    registrations_.clear();
    if (controller_) controller_->Close();
  }

  Result<void> make() {
    Frame::Events events;
    events.resized = [this](const RECT& inner) {
      if (controller_) controller_->put_Bounds(inner);
    };
    events.activated = [this] {
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    };
    events.destroyed = [this] {
      // The runtime's objects go with the window, before the owner hears of it.
      registrations_.clear();
      if (controller_) controller_->Close();
      controller_.Reset();
      view_.Reset();
      if (closed_) closed_();
    };
    Result<std::unique_ptr<Frame>> frame = Frame::create(plan_.decl, std::move(events));
    SHELL_RETURN_IF_FAILED(frame);
    frame_ = std::move(frame.value());

    if (Result<void> view = wait_for_view(); !view) return view;
    if (Result<void> set = set_up_view(); !set) return set;
    controller_->put_Bounds(frame_->inner());
    if (plan_.decl.visible) frame_->show(plan_.decl.focus);
    const std::wstring start = win32::to_utf16(plan_.decl.url);
    if (HRESULT result = view_->Navigate(start.c_str()); FAILED(result))
      return fail("the window " + plan_.decl.label + " cannot load " + plan_.decl.url);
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
    auto pending = std::make_shared<Pending>();
    webview2::create_environment(
        plan_.user_data_folder, [this, pending](Result<ComPtr<ICoreWebView2Environment>> made) {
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
                else
                  pending->outcome = success();
              });
        });
    MSG message;
    while (!pending->outcome) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        pending->abandoned = true;
        // The quit is for the application's loop: it stays in the queue for it.
        if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
        return fail("the program ended while the window " + plan_.decl.label +
                    " was being made");
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return std::move(*pending->outcome);
  }

  Result<void> set_up_view() {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(plan_.developer_tools ? TRUE : FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
    }
    // Run at every document's creation, before the page's own scripts, in the order added.
    for (const auto& [text, top_only] : plan_.scripts) {
      const std::wstring script = win32::to_utf16(top_only ? top_document_script(text) : text);
      if (FAILED(view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr)))
        return fail("the window " + plan_.decl.label + " cannot take its page scripts");
    }
    Result<EventRegistration> navigation = webview2::subscribe(
        view_.Get(), &ICoreWebView2::add_NavigationStarting,
        &ICoreWebView2::remove_NavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
        "a navigation's start",
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          navigation_starting(args);
        });
    SHELL_RETURN_IF_FAILED(navigation);
    registrations_.push_back(std::move(navigation.value()));
    Result<EventRegistration> new_window = webview2::subscribe(
        view_.Get(), &ICoreWebView2::add_NewWindowRequested,
        &ICoreWebView2::remove_NewWindowRequested,
        IID_ICoreWebView2NewWindowRequestedEventHandler, "a new window's request",
        [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          new_window_requested(args);
        });
    SHELL_RETURN_IF_FAILED(new_window);
    registrations_.push_back(std::move(new_window.value()));
    return success();
  }

  // The top document's navigations go to the navigation hook before they start.
  void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
    Result<std::string> address =
        webview2::read_text(args, &ICoreWebView2NavigationStartingEventArgs::get_Uri,
                            "a navigation's address");
    if (!address) {
      args->put_Cancel(TRUE);
      return;
    }
    std::optional<Url> url = Url::parse(*address);
    const bool allowed = url && (!plan_.navigation || plan_.navigation(*url));
    if (!allowed) args->put_Cancel(TRUE);
  }

  // Never a second window: the request is handled here, and the hook may open its address
  // elsewhere.
  void new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    args->put_Handled(TRUE);
    Result<std::string> address = webview2::read_text(
        args, &ICoreWebView2NewWindowRequestedEventArgs::get_Uri, "a new window's address");
    if (!address || !plan_.new_window) return;
    std::optional<Url> url = Url::parse(*address);
    if (!url) return;
    NewWindowRequest request;
    request.opener_label = plan_.decl.label;
    (void)plan_.new_window(*url, request);
  }

  WebViewWindowPlan plan_;
  std::function<void()> closed_;
  std::unique_ptr<Frame> frame_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::vector<EventRegistration> registrations_;
};

}  // namespace

Result<std::unique_ptr<Window>> build_web_view_window(WebViewWindowPlan plan,
                                                      std::function<void()> closed) {
  auto window = std::make_unique<WebViewWindow>(std::move(plan), std::move(closed));
  if (Result<void> made = window->make(); !made) return std::move(made).take_error();
  return std::unique_ptr<Window>(std::move(window));
}

}  // namespace shell

#endif  // SHELL_WEBVIEW2
