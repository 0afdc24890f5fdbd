#pragma once
// The hand-off socket: a Unix stream socket in the private runtime folder on which the first
// instance takes one message per connection from later launches of the same user.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/handoff_message.hpp"
#include "posix/runtime_folder.hpp"
#include "shell/core/result.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell::single_instance {

// The file a listener was bound to: its folder, its name there and what it was right after
// binding (device and inode), so that it can be removed later without touching a file that
// has taken its place since. `folder` is invalid when the file could not be looked at.
struct BoundSocketFile {
  UniqueFd folder;
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

struct HandoffListener {
  UniqueFd socket;
  BoundSocketFile file;
};

// Replaces whatever is at the socket's name and listens there, close-on-exec and
// non-blocking. Only the holder of the instance lock may call this: it alone knows that a
// socket file left there is stale.
Result<HandoffListener> listen_for_handoffs(const RuntimeFolder& folder, const std::string& name);

// Removes the file when it is still the socket that was bound (same device and inode); a
// file of that name that is anything else is left alone. True when it removed the file.
bool remove_bound_socket(const BoundSocketFile& file);

// Removes the file with remove_bound_socket() when it goes, in the process that made it
// alone: a child forked without exec that unwinds must not remove its parent's socket. Its
// holder lets it go while it still holds the instance lock, so that a normal end removes the
// socket and a killed process leaves it for the next lock holder to replace.
class SocketFileRemoval {
 public:
  SocketFileRemoval() = default;
  explicit SocketFileRemoval(BoundSocketFile file);
  SocketFileRemoval(SocketFileRemoval&& other) noexcept;
  SocketFileRemoval& operator=(SocketFileRemoval&& other) noexcept;
  ~SocketFileRemoval();

 private:
  void remove_now();

  BoundSocketFile file_;
  pid_t owner_ = 0;
};

// Accepts every connection waiting on `listener`. Connections from another user are closed
// at once; the rest go to `on_connection`, non-blocking and close-on-exec. Fails with the
// system error text when accepting fails for a reason other than "nothing left".
Result<void> accept_pending(int listener, const std::function<void(UniqueFd)>& on_connection);

// Sends `answer` (kTakenAnswer or kDeclinedAnswer) without waiting, then closes the connection.
// A peer that is gone already is no error.
void answer_and_close(UniqueFd connection, char answer);

// Closes the listener so that no connection is ever lost unanswered: new connections are
// refused from here on, and each one waiting to be accepted is declined.
void close_listener(UniqueFd listener);

// One incoming connection, read without blocking as its bytes arrive.
class IncomingHandoff {
 public:
  enum class Progress { NeedMore, Received, Ended };

  explicit IncomingHandoff(UniqueFd connection) : fd_(std::move(connection)) {}
  int fd() const { return fd_.get(); }

  // Reads what is there. Received: the frame is complete (see `frame()`), and what had
  // arrived after it is in `trailer()`. Ended: the peer closed early, sent too much or the
  // read failed; the message is dropped.
  Progress read_available();
  const FrameReader& frame() const { return frame_; }
  // Up to kMaxTrailerSize bytes that arrived with or right after the frame.
  const std::string& trailer() const { return trailer_; }
  // Whether the peer has sent anything yet, read or still waiting to be: a launch writes as
  // soon as it has connected.
  bool heard_from() const;
  // The connection, to be answered (answer_and_close) once the message has been handled.
  UniqueFd take_connection() { return std::move(fd_); }

 private:
  // After the frame: takes what has arrived already, never waiting for more.
  void read_trailer();

  UniqueFd fd_;
  FrameReader frame_;
  std::string trailer_;
  bool heard_from_ = false;
};

struct HandoffTiming {
  int attempts = 40;
  std::chrono::milliseconds interval{25};
  std::chrono::milliseconds send_timeout{10000};
};

enum class HandoffOutcome {
  Delivered,  // sent and taken: the receiver answered so, or closed without an answer
  Declined,   // sent, and the receiver answered that it did not take it
  NotFound,   // no socket took the connection
  TimedOut,   // not sent or not answered in time
  Failed,     // the connection broke, or the socket cannot be addressed
};

// One try: connects to the socket at `path`, then sends `frame` and `token_frame` after it
// (see handoff_message.hpp: the frame's last byte and the token frame go in one write) and
// waits for the receiver's answer or the connection's close, all until `deadline`.
HandoffOutcome hand_off_once(const std::string& path, std::string_view frame,
                             std::string_view token_frame,
                             std::chrono::steady_clock::time_point deadline);

// Tries hand_off_once() up to `attempts` times `interval` apart while a try finds no socket or
// is declined, each try given `send_timeout`.
HandoffOutcome hand_off(const std::string& path, std::string_view frame,
                        std::string_view token_frame, const HandoffTiming& timing = {});

}  // namespace shell::single_instance
