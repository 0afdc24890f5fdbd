#pragma once
// The web view's environment and its controller on a window, created on the runtime that the
// loader beside the program finds (shell/win32/web_view_loader.hpp). The calling thread must
// be a single-threaded COM apartment (CoInitializeEx with COINIT_APARTMENTTHREADED) with a
// message loop: the runtime answers through it, and every callback below comes on that thread.

#include <WebView2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/core/result.hpp"
#include "shell/webview2/handler.hpp"

namespace shell::webview2 {

using EnvironmentCreated = std::function<void(Result<ComPtr<ICoreWebView2Environment>>)>;
using ControllerCreated = std::function<void(Result<ComPtr<ICoreWebView2Controller>>)>;

// Creates an environment whose profile lives in `user_data_folder` (a full path). `done` is
// called once: from the message loop once the runtime answers, or before this returns when the
// loader refuses at once. Failures:
//   those of shell::win32::web_view_loader()
//   "the WebView2 environment cannot be created: <system error of the runtime's answer>"
void create_environment(const std::string& user_data_folder, EnvironmentCreated done);
// The same, with the program's own URL schemes registered: secure, with an authority
// (<scheme>://localhost/), reachable from no other origin; their requests come to the view's
// WebResourceRequested once a filter names them.
void create_environment(const std::string& user_data_folder,
                        const std::vector<std::string>& own_schemes, EnvironmentCreated done);

// Creates the web view's controller as a child of `parent`, as create_environment does. Failure:
//   "the WebView2 controller cannot be created: <system error of the runtime's answer>"
void create_controller(ICoreWebView2Environment* environment, HWND parent, ControllerCreated done);

// The text a getter of the SDK gives as a string the caller frees (get_Uri, get_Source,
// TryGetWebMessageAsString, ...), freed here. Failure:
//   "<what> cannot be read: <system error of the runtime's answer>"
template <class Object>
Result<std::string> read_text(Object* object, HRESULT (STDMETHODCALLTYPE Object::*get)(LPWSTR*),
                              const std::string& what);

namespace text_detail {
Result<std::string> take(HRESULT result, LPWSTR text, const std::string& what);
}  // namespace text_detail

template <class Object>
Result<std::string> read_text(Object* object, HRESULT (STDMETHODCALLTYPE Object::*get)(LPWSTR*),
                              const std::string& what) {
  LPWSTR text = nullptr;
  const HRESULT result = (object->*get)(&text);
  return text_detail::take(result, text, what);
}

}  // namespace shell::webview2
