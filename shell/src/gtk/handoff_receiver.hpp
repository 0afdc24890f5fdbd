#pragma once
// Takes hand-offs on the GLib main loop: accepts connections on the hand-off socket and reads
// each one as its bytes arrive, so a slow or silent peer never holds up the loop. Every
// connection gets an answer (see handoff_message.hpp): taken once the message has been
// handed to `on_handoff`, declined when the receiver stops first or lets it go.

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
    // A connection that has not delivered its message by then is declined.
    std::chrono::milliseconds read_deadline{10000};
    // At most this many connections at once: a new one takes the place of the oldest that
    // has sent nothing yet, else of the oldest, which is declined. Programs that hold
    // connections open without writing cannot keep a launch out.
    std::size_t max_connections = 32;
  };

  // Watches `listener` on the thread-default main context of the calling thread.
  HandoffReceiver(UniqueFd listener, OnHandoff on_handoff, Limits limits);
  // Stops as stop() does.
  ~HandoffReceiver();
  HandoffReceiver(const HandoffReceiver&) = delete;
  HandoffReceiver& operator=(const HandoffReceiver&) = delete;

  // Takes no more hand-offs: the listener refuses new connections and is closed, and every
  // connection not yet handled is declined, so that its sender tries again. A hand-off being
  // handled while this is called is declined too. Safe to call again, and from `on_handoff`.
  void stop();

 private:
  struct Connection;

  static gboolean on_listener_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_listener_pause_over(gpointer self);
  static gboolean on_connection_ready(gint fd, GIOCondition condition, gpointer connection);
  static gboolean on_connection_deadline(gpointer connection);

  void watch_listener();
  void add_connection(UniqueFd fd);
  // When the table is full: the connection that gives its place to a new one.
  Connection* connection_to_let_go();
  void decline(Connection* connection);
  // Removes the connection and hands back its socket, to be closed after the message is
  // handled; the caller drops the source it is called from.
  UniqueFd drop_connection(Connection* connection);

  GMainContext* context_;
  UniqueFd listener_;
  OnHandoff on_handoff_;
  Limits limits_;
  GSource* listener_source_ = nullptr;
  GSource* pause_source_ = nullptr;
  std::list<std::unique_ptr<Connection>> connections_;  // oldest first
  bool stopped_ = false;
};

}  // namespace shell::single_instance
