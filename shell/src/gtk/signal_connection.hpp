#pragma once
// The one exception firewall at the C edge, and the typed, scoped way to be called by GLib.
//
// `connect_signal<Signature>(instance, "signal", what, body, fallback)` connects `body` to a
// signal of `instance` (`connect_signal_after`: after the signal's class handler); the
// SignalConnection it returns disconnects it when it goes (or earlier, by disconnect()), so that
// no handler outlives its owner. `Signature` is the
// handler's C signature without the trailing user data, e.g.
// `gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)`.
//
// No exception crosses into GLib: one that `body` throws is caught and the error stream says
// "<what>: <the exception's text>" (or "<what>: an exception of an unknown type"); then
// `fallback`, called with the same arguments, gives the answer (by default a zero value).
// `firewall(what, body, fallback)` does the same for any other callback (a timer, an
// asynchronous call's end).

#include <glib-object.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace shell {

// Writes "<what>: <text>" to the error stream; never throws.
void report_caught(const char* what, const char* text) noexcept;

// The exception being handled, reported under `what`. Call from a catch block only.
void report_current_exception(const char* what) noexcept;

template <typename Body, typename Fallback>
auto firewall(const char* what, Body&& body, Fallback&& fallback) noexcept -> decltype(body()) {
  using Result = decltype(body());
  try {
    return body();
  } catch (...) {
    report_current_exception(what);
  }
  try {
    return fallback();
  } catch (...) {
    report_current_exception(what);
  }
  if constexpr (!std::is_void_v<Result>) return Result{};
}

template <typename Body>
auto firewall(const char* what, Body&& body) noexcept -> decltype(body()) {
  using Result = decltype(body());
  return firewall(what, std::forward<Body>(body), [] {
    if constexpr (!std::is_void_v<Result>) return Result{};
  });
}

// A handler of one signal of one object, disconnected when this goes.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handler);
  SignalConnection(SignalConnection&& other) noexcept;
  SignalConnection& operator=(SignalConnection&& other) noexcept;
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect();
  bool connected() const { return handler_ != 0; }

 private:
  GWeakRef instance_{};
  gulong handler_ = 0;
};

// A callback of the main loop after a delay, once; cancelled when this goes.
class ScopedTimeout {
 public:
  ScopedTimeout() = default;
  ScopedTimeout(const ScopedTimeout&) = delete;
  ScopedTimeout& operator=(const ScopedTimeout&) = delete;
  ~ScopedTimeout() { stop(); }

  // Replaces any callback planned before. `what` must outlive it (a string literal).
  void start(unsigned seconds, const char* what, std::function<void()> callback);
  void stop();
  bool planned() const { return source_ != 0; }

 private:
  static gboolean fire(gpointer self);

  guint source_ = 0;
  const char* what_ = "";
  std::function<void()> callback_;
};

namespace signal_detail {

template <typename Signature>
class Slot;

template <typename Return, typename... Args>
class Slot<Return(Args...)> {
 public:
  using Handler = std::function<Return(Args...)>;
  Slot(const char* what, Handler body, Handler fallback)
      : what_(what), body_(std::move(body)), fallback_(std::move(fallback)) {}

  static Return call(Args... args, gpointer data) {
    auto* slot = static_cast<Slot*>(data);
    return firewall(
        slot->what_, [&]() -> Return { return slot->body_(args...); },
        [&]() -> Return {
          if (slot->fallback_) return slot->fallback_(args...);
          if constexpr (!std::is_void_v<Return>) return Return{};
        });
  }
  static void destroy(gpointer data, GClosure*) { delete static_cast<Slot*>(data); }

 private:
  const char* what_;
  Handler body_;
  Handler fallback_;
};

}  // namespace signal_detail

namespace signal_detail {

template <typename Signature, typename Instance>
SignalConnection connect(Instance* instance, const char* signal, const char* what,
                         typename Slot<Signature>::Handler body,
                         typename Slot<Signature>::Handler fallback, GConnectFlags flags) {
  auto* slot = new Slot<Signature>(what, std::move(body), std::move(fallback));
  const gulong handler = g_signal_connect_data(instance, signal, G_CALLBACK(&Slot<Signature>::call),
                                               slot, &Slot<Signature>::destroy, flags);
  return SignalConnection(instance, handler);
}

}  // namespace signal_detail

// `what` must outlive the connection (a string literal).
template <typename Signature, typename Instance>
[[nodiscard]] SignalConnection connect_signal(
    Instance* instance, const char* signal, const char* what,
    typename signal_detail::Slot<Signature>::Handler body,
    typename signal_detail::Slot<Signature>::Handler fallback = {}) {
  return signal_detail::connect<Signature>(instance, signal, what, std::move(body),
                                           std::move(fallback), static_cast<GConnectFlags>(0));
}

// As connect_signal, called after the signal's own class handler.
template <typename Signature, typename Instance>
[[nodiscard]] SignalConnection connect_signal_after(
    Instance* instance, const char* signal, const char* what,
    typename signal_detail::Slot<Signature>::Handler body,
    typename signal_detail::Slot<Signature>::Handler fallback = {}) {
  return signal_detail::connect<Signature>(instance, signal, what, std::move(body),
                                           std::move(fallback), G_CONNECT_AFTER);
}

}  // namespace shell
