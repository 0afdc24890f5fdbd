/*
 * Keeps GLib callbacks from outliving the object that asked for them, for signal handlers and for
 * a one-shot main-loop timer. A connection pairs the handler's id with a weak reference, so it
 * does not keep the emitter alive; a timer holds the id of its pending source. An id of 0 means
 * there is nothing left to cancel.
 */
#include "gtk/signal_connection.hpp"

#include "core/caught_exception.hpp"

#include <cstdio>

namespace shell {

void report_caught(const char* what, const char* text) noexcept {
  std::fprintf(stderr, "%s: %s\n", what, text);
}

SignalConnection::SignalConnection(gpointer instance, gulong handler) : handler_(handler) {
  g_weak_ref_init(&instance_, instance);
}

SignalConnection::SignalConnection(SignalConnection&& other) noexcept
    : handler_(std::exchange(other.handler_, 0)) {
  // A GWeakRef is registered by its address, so it is set anew, not copied; the strong reference
  // got here keeps the emitter alive meanwhile.
  GObject* instance = static_cast<GObject*>(g_weak_ref_get(&other.instance_));
  g_weak_ref_init(&instance_, instance);
  g_weak_ref_set(&other.instance_, nullptr);
  if (instance != nullptr) g_object_unref(instance);
}

SignalConnection& SignalConnection::operator=(SignalConnection&& other) noexcept {
  if (this == &other) return *this;
  disconnect();
  handler_ = std::exchange(other.handler_, 0);
  GObject* instance = static_cast<GObject*>(g_weak_ref_get(&other.instance_));
  g_weak_ref_set(&instance_, instance);
  g_weak_ref_set(&other.instance_, nullptr);
  if (instance != nullptr) g_object_unref(instance);
  return *this;
}

void SignalConnection::disconnect() {
  // Both fields are emptied before the handler goes, so a nested or second call finds nothing to
  // do.
  const gulong handler = std::exchange(handler_, 0);
  GObject* instance = static_cast<GObject*>(g_weak_ref_get(&instance_));
  g_weak_ref_set(&instance_, nullptr);
  if (instance == nullptr) return;  // gone, and its handlers with it
  if (handler != 0 && g_signal_handler_is_connected(instance, handler))
    g_signal_handler_disconnect(instance, handler);
  g_object_unref(instance);
}

void ScopedTimeout::start(unsigned seconds, const char* what, std::function<void()> callback) {
  stop();
  what_ = what;
  callback_ = std::move(callback);
  source_ = g_timeout_add_seconds(seconds, fire, this);
}

void ScopedTimeout::stop() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
}

gboolean ScopedTimeout::fire(gpointer self) {
  auto* timeout = static_cast<ScopedTimeout*>(self);
  // G_SOURCE_REMOVE ends this source; with the id cleared first, start() or stop() within the
  // callback does not remove it too.
  timeout->source_ = 0;
  // The callback may plan the next one: it runs from a copy.
  std::function<void()> callback = timeout->callback_;
  firewall(timeout->what_, callback);
  return G_SOURCE_REMOVE;
}

}  // namespace shell
