/*
 * Starts the creation of a WebView2 environment or controller and turns the outcome into a Result
 * for the caller's callback. The outcome can arrive through the completion handler or as a failed
 * return of the create call itself, so both routes share one `finish`, which passes on the first
 * answer only. The callback may therefore run before the create function returns, as it does when
 * the loader is unavailable.
 */
#include "shell/webview2/environment.hpp"

#include <memory>
#include <utility>

#include "shell/win32/utf16.hpp"
#include "shell/win32/web_view_loader.hpp"
#include "webview2/environment_options.hpp"
#include "win32/error_text.hpp"

namespace shell::webview2 {
namespace {

// `done` at most once: a runtime that answered twice is not heard the second time.
template <class Done>
auto once(Done done) {
  // The shared pointer makes all copies of this lambda, including the one captured by the handler,
  // see the same `done`. `Done` must be testable as a bool and empty when default-constructed.
  return [done = std::make_shared<Done>(std::move(done))](auto result) {
    if (!*done) return;
    // Emptied before the call, so an answer that arrives while the callback is running finds
    // nothing to call.
    Done call = std::exchange(*done, {});
    call(std::move(result));
  };
}

// The answer of a create call: `object` on success, or the failure text.
template <class Object>
Result<ComPtr<Object>> answer(HRESULT result, Object* object, const char* what) {
  if (FAILED(result)) return fail(std::string(what) + win32::hresult_text(result));
  // A success without an object becomes a failure, so the callback never gets a null pointer as a
  // good result.
  if (object == nullptr) return fail(std::string(what) + win32::hresult_text(E_POINTER));
  return ComPtr<Object>(object);
}

constexpr const char* kEnvironmentFailed = "the WebView2 environment cannot be created: ";
constexpr const char* kControllerFailed = "the WebView2 controller cannot be created: ";

}  // namespace

void create_environment(const std::string& user_data_folder, EnvironmentCreated done) {
  create_environment(user_data_folder, {}, std::move(done));
}

void create_environment(const std::string& user_data_folder,
                        const std::vector<std::string>& own_schemes, EnvironmentCreated done) {
  auto finish = once(std::move(done));
  Result<win32::WebViewLoader> loader = win32::web_view_loader();
  if (!loader)
    return finish(Result<ComPtr<ICoreWebView2Environment>>(std::move(loader).take_error()));
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "the environment's creation",
      [finish](HRESULT result, ICoreWebView2Environment* environment) {
        finish(answer(result, environment, kEnvironmentFailed));
      });
  const std::wstring folder = win32::to_utf16(user_data_folder);
  const HRESULT result = loader->create_environment(
      nullptr, folder.c_str(), make_environment_options(own_schemes).Get(), handler.Get());
  // A failure reported here reaches the callback even if the handler is never invoked; if it was,
  // `finish` ignores this second answer.
  if (FAILED(result))
    finish(Result<ComPtr<ICoreWebView2Environment>>(
        fail(kEnvironmentFailed + win32::hresult_text(result))));
}

void create_controller(ICoreWebView2Environment* environment, HWND parent, ControllerCreated done) {
  auto finish = once(std::move(done));
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "the controller's creation",
      [finish](HRESULT result, ICoreWebView2Controller* controller) {
        finish(answer(result, controller, kControllerFailed));
      });
  const HRESULT result = environment->CreateCoreWebView2Controller(parent, handler.Get());
  if (FAILED(result))
    finish(Result<ComPtr<ICoreWebView2Controller>>(
        fail(kControllerFailed + win32::hresult_text(result))));
}

namespace text_detail {

Result<std::string> take(HRESULT result, LPWSTR text, const std::string& what) {
  std::string utf8 = text != nullptr ? win32::to_utf8(text) : std::string();
  // Freed after the conversion but before the result is checked, so the failure path releases the
  // text too. CoTaskMemFree accepts null.
  CoTaskMemFree(text);
  if (FAILED(result)) return fail(what + " cannot be read: " + win32::hresult_text(result));
  return utf8;
}

}  // namespace text_detail

}  // namespace shell::webview2
