#pragma once
// A handler registered for an event of a WebView2 object (add_<Event>), removed again
// (remove_<Event> with its token) when its registration goes: no handler outlives its owner.

#include <WebView2.h>

#include <functional>
#include <string>
#include <utility>

#include "shell/core/result.hpp"
#include "shell/webview2/handler.hpp"

namespace shell::webview2 {

class [[nodiscard]] EventRegistration {
 public:
  EventRegistration() = default;
  // Removes the handler that `token` names from `source` when this registration goes; it keeps
  // `source` alive until then.
  template <class Source>
  EventRegistration(ComPtr<Source> source,
                    HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                    EventRegistrationToken token)
      : remove_([source = std::move(source), remove, token] { (source.Get()->*remove)(token); }) {}
  EventRegistration(EventRegistration&& other) noexcept
      : remove_(std::exchange(other.remove_, {})) {}
  EventRegistration& operator=(EventRegistration&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, {});
    }
    return *this;
  }
  EventRegistration(const EventRegistration&) = delete;
  EventRegistration& operator=(const EventRegistration&) = delete;
  ~EventRegistration() { reset(); }

  // Removes the handler now; nothing when it is removed already.
  void reset() noexcept {
    if (auto remove = std::exchange(remove_, {})) remove();
  }
  bool registered() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

namespace registration_detail {
// "<what> cannot be registered: <system error of the runtime's answer>"
Error failed(const std::string& what, HRESULT result);
}  // namespace registration_detail

// Registers `function` for an event of `object` through `add` (such as
// &ICoreWebView2::add_NavigationStarting), to be removed through `remove` when the returned
// registration goes. `iid` is the handler interface's identifier; `what` names the event in
// the error stream's line of a handler that throws. Failure:
//   "<what> cannot be registered: <system error of the runtime's answer>"
template <class Object, class Source, class Interface, class Function>
Result<EventRegistration> subscribe(
    Object* object, HRESULT (STDMETHODCALLTYPE Source::*add)(Interface*, EventRegistrationToken*),
    HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), const IID& iid,
    const std::string& what, Function&& function) {
  ComPtr<Source> source(static_cast<Source*>(object));
  ComPtr<Interface> handler = make_handler<Interface>(iid, what, std::forward<Function>(function));
  EventRegistrationToken token{};
  const HRESULT result = (source.Get()->*add)(handler.Get(), &token);
  if (FAILED(result)) return registration_detail::failed(what, result);
  return EventRegistration(std::move(source), remove, token);
}

}  // namespace shell::webview2
