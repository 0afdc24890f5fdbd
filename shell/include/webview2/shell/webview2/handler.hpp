#pragma once
// The WebView2 SDK's handler interfaces (a completed handler or an event handler: IUnknown and
// one method, Invoke) made from a std::function, as the object the runtime holds and calls back.
// Every Invoke goes through one exception firewall: an exception never crosses into the
// runtime; it is said on the error stream as "<what>: <the exception's text>" and Invoke
// answers E_FAIL. Otherwise Invoke answers S_OK. COM owners are WRL's ComPtr.

#include <WebView2.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace shell::webview2 {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

namespace handler_detail {
// Says the exception being handled on the error stream (call from a catch block only).
void report_exception(const std::string& what) noexcept;
}  // namespace handler_detail

template <class Interface, class Method = decltype(&Interface::Invoke)>
class Handler;

template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public Interface {
 public:
  using Function = std::function<void(Args...)>;

  Handler(const IID& iid, std::string what, Function function)
      : iid_(iid), what_(std::move(what)), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      function_(args...);
      return S_OK;
    } catch (...) {
      handler_detail::report_exception(what_);
      return E_FAIL;
    }
  }

 private:
  ~Handler() = default;

  const IID iid_;
  const std::string what_;
  const Function function_;
  std::atomic<ULONG> references_{1};
};

// A handler of `Interface` (whose interface identifier is `iid`, IID_<Interface> of WebView2.h)
// calling `function` with Invoke's arguments; `what` names it in the error stream's line.
template <class Interface, class Function>
ComPtr<Interface> make_handler(const IID& iid, std::string what, Function&& function) {
  ComPtr<Interface> handler;
  handler.Attach(new Handler<Interface>(iid, std::move(what), std::forward<Function>(function)));
  return handler;
}

}  // namespace shell::webview2
