/*
 * Makes one session bus connection in asynchronous steps and hands the outcome to whoever asked.
 * The first connect starts a worker thread that finds the address; address_found then opens the
 * connection, connected stores it, and settle answers the waiting callers. Callers that come later
 * are answered from an idle source. A failure is settled like a success and is not tried again.
 */
#include "gtk/session_bus.hpp"

#include <utility>

#include "gtk/signal_connection.hpp"

namespace shell {

namespace {

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

SessionBus::SessionBus() : cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {}

SessionBus::~SessionBus() {
  // The asynchronous steps hold a bare pointer to this object. Cancelling makes them end with a
  // cancelled error, on which they return before touching a member; the idle source has no such
  // check and is removed.
  g_cancellable_cancel(cancellable_.get());
  if (answer_source_ != 0) g_source_remove(answer_source_);
}

std::shared_ptr<void> SessionBus::connect(Ready ready) {
  auto ticket = std::make_shared<Ready>(std::move(ready));
  // Only a weak reference is kept, so the caller withdraws by dropping the ticket.
  waiting_.push_back(ticket);
  if (settled_) {
    // Answered from the main loop, as a connection being made would be.
    if (answer_source_ == 0)
      answer_source_ = g_idle_add(
          [](gpointer self) -> gboolean {
            static_cast<SessionBus*>(self)->answer_source_ = 0;
            firewall("the session bus's answer",
                     [self] { static_cast<SessionBus*>(self)->answer_waiting(); });
            return G_SOURCE_REMOVE;
          },
          this);
  } else if (!asked_) {
    asked_ = true;
    g_autoptr(GTask) task = g_task_new(
        nullptr, cancellable_.get(),
        [](GObject*, GAsyncResult* result, gpointer self) {
          firewall("finding the session bus",
                   [&] { static_cast<SessionBus*>(self)->address_found(result); });
        },
        this);
    g_task_run_in_thread(task, find_address);
  }
  return ticket;
}

// Runs on the worker thread, so it touches no member; the address travels back through the task,
// which frees it with g_free if nobody collects it.
void SessionBus::find_address(GTask* task, gpointer, gpointer, GCancellable* cancellable) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error);
  if (address != nullptr) g_task_return_pointer(task, address, g_free);
  else g_task_return_error(task, error);
}

void SessionBus::address_found(GAsyncResult* result) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* address = static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), &error));
  // Must come before any use of a member: after a cancel the object may be gone.
  if (cancelled(error)) return;
  if (address == nullptr) return settle(error->message);
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable_.get(),
      [](GObject*, GAsyncResult* made, gpointer self) {
        firewall("connecting to the session bus",
                 [&] { static_cast<SessionBus*>(self)->connected(made); });
      },
      this);
}

void SessionBus::connected(GAsyncResult* result) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
  if (cancelled(error)) return;
  if (bus == nullptr) return settle(error->message);
  bus_ = GObjectRef<GDBusConnection>::adopt(bus);
  g_dbus_connection_set_exit_on_close(bus, FALSE);  // already so; never the process's end
  settle("");
}

void SessionBus::settle(std::string failure) {
  // Set before the callers are answered, so that a connect made from inside a callback takes the
  // idle path instead of waiting for a step that has already passed.
  settled_ = true;
  failure_ = std::move(failure);
  answer_waiting();
}

void SessionBus::answer_waiting() {
  // The list is emptied first: a callback may call connect, which would otherwise grow the vector
  // being walked.
  std::vector<std::weak_ptr<Ready>> waiting = std::exchange(waiting_, {});
  // A connection the bus has closed since is no connection.
  const bool closed = bus_ && g_dbus_connection_is_closed(bus_.get());
  // Closure is checked at each round of answers, so a connection that was made and later dropped
  // yields kSessionBusClosed and a null bus, while failure_ stays unchanged.
  const std::string failure = closed ? std::string(kSessionBusClosed) : failure_;
  for (const std::weak_ptr<Ready>& ticket : waiting) {
    // The lock keeps the callback alive while it runs, even if it drops its own ticket.
    if (std::shared_ptr<Ready> ready = ticket.lock())
      (*ready)(failure.empty() ? bus_.get() : nullptr, failure);
  }
}

}  // namespace shell
