#include "gtk/handoff_receiver.hpp"

#include <glib-unix.h>

#include <utility>

#include "gtk/signal_connection.hpp"

namespace shell::single_instance {
namespace {

// When accepting fails (out of descriptors, say), the listener stays readable; waiting a
// little before trying again keeps the loop from spinning.
constexpr guint kAcceptPauseMs = 100;

// A message is read, and acted on, only once the loop has no event of the window system's
// priority left: a close the user asked for before the launch has then been seen, and the
// launch is declined rather than taken by a window that is about to go.
constexpr gint kReadPriority = G_PRIORITY_DEFAULT + 1;

GSource* attach_fd_source(GMainContext* context, int fd, GIOCondition condition,
                          GUnixFDSourceFunc callback, gpointer data,
                          gint priority = G_PRIORITY_DEFAULT) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  g_source_set_priority(source, priority);
  g_source_set_callback(source, G_SOURCE_FUNC(callback), data, nullptr);
  g_source_attach(source, context);
  return source;
}

GSource* attach_timeout(GMainContext* context, guint ms, GSourceFunc callback, gpointer data) {
  GSource* source = g_timeout_source_new(ms);
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, context);
  return source;
}

void destroy_source(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

// For a source whose callback is returning G_SOURCE_REMOVE: GLib destroys it.
void release_source(GSource*& source) {
  g_source_unref(source);
  source = nullptr;
}

}  // namespace

struct HandoffReceiver::Connection {
  HandoffReceiver* owner;
  IncomingHandoff incoming;
  GSource* io_source = nullptr;
  GSource* deadline_source = nullptr;
};

HandoffReceiver::HandoffReceiver(UniqueFd listener, OnHandoff on_handoff, Limits limits)
    : context_(g_main_context_ref_thread_default()),
      listener_(std::move(listener)),
      on_handoff_(std::move(on_handoff)),
      limits_(limits) {
  watch_listener();
}

HandoffReceiver::~HandoffReceiver() {
  stop();
  g_main_context_unref(context_);
}

void HandoffReceiver::stop() {
  if (stopped_) return;
  stopped_ = true;
  destroy_source(listener_source_);
  destroy_source(pause_source_);
  close_listener(std::move(listener_));
  while (!connections_.empty()) decline(connections_.front().get());
}

void HandoffReceiver::watch_listener() {
  listener_source_ = attach_fd_source(context_, listener_.get(), G_IO_IN, &on_listener_ready, this);
}

gboolean HandoffReceiver::on_listener_ready(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<HandoffReceiver*>(data);
  auto accepted = accept_pending(fd, [self](UniqueFd connection) {
    if (self->connections_.size() >= self->limits_.max_connections) {
      Connection* oldest = self->connection_to_let_go();
      if (oldest == nullptr) return answer_and_close(std::move(connection), kDeclinedAnswer);
      self->decline(oldest);
    }
    self->add_connection(std::move(connection));
  });
  if (accepted) return G_SOURCE_CONTINUE;
  release_source(self->listener_source_);
  self->pause_source_ =
      attach_timeout(self->context_, kAcceptPauseMs, &on_listener_pause_over, self);
  return G_SOURCE_REMOVE;
}

gboolean HandoffReceiver::on_listener_pause_over(gpointer data) {
  auto* self = static_cast<HandoffReceiver*>(data);
  release_source(self->pause_source_);
  self->watch_listener();
  return G_SOURCE_REMOVE;
}

void HandoffReceiver::add_connection(UniqueFd fd) {
  auto connection = std::make_unique<Connection>(Connection{this, IncomingHandoff(std::move(fd))});
  Connection* c = connection.get();
  c->io_source = attach_fd_source(context_, c->incoming.fd(),
                                  static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  &on_connection_ready, c, kReadPriority);
  c->deadline_source = attach_timeout(context_, static_cast<guint>(limits_.read_deadline.count()),
                                      &on_connection_deadline, c);
  connections_.push_back(std::move(connection));
}

HandoffReceiver::Connection* HandoffReceiver::connection_to_let_go() {
  for (auto& connection : connections_) {
    if (!connection->incoming.heard_from()) return connection.get();
  }
  return connections_.empty() ? nullptr : connections_.front().get();
}

void HandoffReceiver::decline(Connection* connection) {
  destroy_source(connection->io_source);
  destroy_source(connection->deadline_source);
  answer_and_close(drop_connection(connection), kDeclinedAnswer);
}

UniqueFd HandoffReceiver::drop_connection(Connection* connection) {
  UniqueFd fd = connection->incoming.take_connection();
  connections_.remove_if([connection](const auto& c) { return c.get() == connection; });
  return fd;
}

gboolean HandoffReceiver::on_connection_ready(gint, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  auto progress = connection->incoming.read_available();
  if (progress == IncomingHandoff::Progress::NeedMore) return G_SOURCE_CONTINUE;

  HandoffReceiver* self = connection->owner;
  std::optional<Handoff> handoff;
  if (progress == IncomingHandoff::Progress::Received) {
    const FrameReader& frame = connection->incoming.frame();
    handoff = decode_payload(frame.id(), frame.payload());
    if (handoff) handoff->activation_token = activation_token_after(connection->incoming.trailer());
  }
  release_source(connection->io_source);
  destroy_source(connection->deadline_source);
  // Answered only after the message is handled: the sender waits for that. A message that is
  // no hand-off is closed without an answer, so that its sender does not send it again.
  UniqueFd socket = self->drop_connection(connection);
  if (!handoff) return G_SOURCE_REMOVE;
  // Nothing may unwind into the main loop; the hand-off is over, as it is when taken.
  firewall("a second launch's hand-off", [&] { self->on_handoff_(*handoff); });
  answer_and_close(std::move(socket), self->stopped_ ? kDeclinedAnswer : kTakenAnswer);
  return G_SOURCE_REMOVE;
}

gboolean HandoffReceiver::on_connection_deadline(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  release_source(connection->deadline_source);
  destroy_source(connection->io_source);
  answer_and_close(connection->owner->drop_connection(connection), kDeclinedAnswer);
  return G_SOURCE_REMOVE;
}

}  // namespace shell::single_instance
