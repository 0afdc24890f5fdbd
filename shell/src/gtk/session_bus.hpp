#pragma once
// The program's one connection to the session bus, made when a part first asks for it and
// shared by every window after that.
//
// It is a bus connection of the program's own, not the process's shared one, which GLib ends
// the process with when the bus drops it: a page's notification can make the bus drop the
// connection that carries it. Finding the bus's address may start a bus through dbus-launch
// where the session has none, so it is looked up off the main thread. Whatever becomes of the
// connection, the program stays; a part that asks after the bus closed the connection is told
// kSessionBusClosed.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtk/gobject_ref.hpp"

namespace shell {

inline constexpr const char* kSessionBusClosed = "the session bus closed the connection";

class SessionBus {
 public:
  // The connection, or nothing and why not.
  using Ready = std::function<void(GDBusConnection* bus, const std::string& failure)>;

  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Calls `ready` once the connection is made or has failed: later, from the main loop, even
  // when that is known already. Nothing is called once the returned ticket has gone.
  [[nodiscard]] std::shared_ptr<void> connect(Ready ready);

 private:
  static void find_address(GTask* task, gpointer, gpointer, GCancellable* cancellable);
  void address_found(GAsyncResult* result);
  void connected(GAsyncResult* result);
  void settle(std::string failure);
  void answer_waiting();

  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> bus_;
  bool asked_ = false;
  bool settled_ = false;
  std::string failure_;
  std::vector<std::weak_ptr<Ready>> waiting_;
  guint answer_source_ = 0;
};

}  // namespace shell
