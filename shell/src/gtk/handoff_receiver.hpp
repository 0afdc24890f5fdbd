#pragma once
// Takes hand-offs on the GLib main loop: accepts connections on the hand-off socket and reads
// each one as its bytes arrive, so a slow or silent peer never holds up the loop.

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include "core/handoff_message.hpp"
#include "posix/handoff_socket.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell::single_instance {

class HandoffReceiver {
 public:
  using OnHandoff = std::function<void(const Handoff&)>;
  struct Limits {
    // A connection that has not delivered its message by then is closed.
    std::chrono::milliseconds read_deadline{10000};
    // Connections beyond this many at once are closed unread.
    std::size_t max_connections = 32;
  };

  // Watches `listener` on the thread-default main context of the calling thread.
  HandoffReceiver(UniqueFd listener, OnHandoff on_handoff, Limits limits);
  ~HandoffReceiver();
  HandoffReceiver(const HandoffReceiver&) = delete;
  HandoffReceiver& operator=(const HandoffReceiver&) = delete;

 private:
  struct Connection;

  static gboolean on_listener_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_listener_pause_over(gpointer self);
  static gboolean on_connection_ready(gint fd, GIOCondition condition, gpointer connection);
  static gboolean on_connection_deadline(gpointer connection);

  void watch_listener();
  void add_connection(UniqueFd fd);
  // Removes the connection and hands back its socket, to be closed after the message is
  // handled; the caller drops the source it is called from.
  UniqueFd drop_connection(Connection* connection);

  GMainContext* context_;
  UniqueFd listener_;
  OnHandoff on_handoff_;
  Limits limits_;
  GSource* listener_source_ = nullptr;
  GSource* pause_source_ = nullptr;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace shell::single_instance
