#include "posix/handoff_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "shell/core/system_error.hpp"

namespace shell::single_instance {
namespace {

using Clock = std::chrono::steady_clock;

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return fail_system(ENAMETOOLONG, path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

UniqueFd stream_socket() {
  return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

int milliseconds_left(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; false when the deadline passed first.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, milliseconds_left(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the following call report the error
  }
}

bool is_own_user(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::geteuid();
}

std::optional<HandoffOutcome> send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_for(fd, POLLOUT, deadline)) return HandoffOutcome::TimedOut;
    } else {
      return HandoffOutcome::Failed;
    }
  }
  return std::nullopt;
}

HandoffOutcome outcome_of(std::optional<char> answer) {
  return handoff_taken(answer) ? HandoffOutcome::Delivered : HandoffOutcome::Declined;
}

// A receiver that declines a connection before it has read all of it breaks the sending.
HandoffOutcome after_failed_send(int fd) {
  char answer = 0;
  if (::recv(fd, &answer, 1, MSG_DONTWAIT) == 1 && answer == kDeclinedAnswer)
    return HandoffOutcome::Declined;
  return HandoffOutcome::Failed;
}

HandoffOutcome await_answer(int fd, Clock::time_point deadline) {
  for (;;) {
    char answer = 0;
    ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n == 1) return outcome_of(answer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!wait_for(fd, POLLIN, deadline)) return HandoffOutcome::TimedOut;
      continue;
    }
    // Closed, or reset by a receiver that closed with bytes of ours unread: no answer.
    return outcome_of(std::nullopt);
  }
}

HandoffOutcome send_and_wait(int fd, std::string_view frame, std::string_view token_frame,
                             Clock::time_point deadline) {
  // A write this small is queued whole on a Unix stream socket (or refused whole while the
  // socket is full), so the token frame arrives together with the hand-off frame's end.
  std::string_view head = frame;
  std::string tail;
  if (!token_frame.empty() && !frame.empty()) {
    head = frame.substr(0, frame.size() - 1);
    tail.reserve(1 + token_frame.size());
    tail.push_back(frame.back());
    tail.append(token_frame);
  }
  for (std::string_view part : {head, std::string_view(tail)}) {
    if (auto failed = send_all(fd, part, deadline)) {
      return *failed == HandoffOutcome::Failed ? after_failed_send(fd) : *failed;
    }
  }
  return await_answer(fd, deadline);
}

// What is at `name` in the folder right after binding; the folder is left invalid when that
// cannot be known (the socket then stays when the process ends, as after a crash).
BoundSocketFile bound_file(const RuntimeFolder& folder, const std::string& name) {
  BoundSocketFile file;
  struct stat st {};
  if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISSOCK(st.st_mode))
    return file;
  file.folder = UniqueFd(::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0));
  file.name = name;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  return file;
}

}  // namespace

Result<HandoffListener> listen_for_handoffs(const RuntimeFolder& folder, const std::string& name) {
  const std::string path = folder.path + "/" + name;
  auto address = socket_address(path);
  SHELL_RETURN_IF_FAILED(address);
  UniqueFd fd = stream_socket();
  if (!fd) return fail_system(errno);
  // A socket file of a crashed instance refuses connections and blocks bind: remove it.
  if (::unlinkat(folder.fd.get(), name.c_str(), 0) != 0 && errno != ENOENT)
    return fail_system(errno, path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0)
    return fail_system(errno, path);
  return HandoffListener{std::move(fd), bound_file(folder, name)};
}

bool remove_bound_socket(const BoundSocketFile& file) {
  if (!file.folder) return false;
  struct stat st {};
  if (::fstatat(file.folder.get(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISSOCK(st.st_mode) || st.st_dev != file.device || st.st_ino != file.inode) return false;
  return ::unlinkat(file.folder.get(), file.name.c_str(), 0) == 0;
}

SocketFileRemoval::SocketFileRemoval(BoundSocketFile file)
    : file_(std::move(file)), owner_(::getpid()) {}

SocketFileRemoval::SocketFileRemoval(SocketFileRemoval&& other) noexcept
    : file_(std::move(other.file_)), owner_(std::exchange(other.owner_, 0)) {}

SocketFileRemoval& SocketFileRemoval::operator=(SocketFileRemoval&& other) noexcept {
  if (this != &other) {
    remove_now();
    file_ = std::move(other.file_);
    owner_ = std::exchange(other.owner_, 0);
  }
  return *this;
}

SocketFileRemoval::~SocketFileRemoval() { remove_now(); }

void SocketFileRemoval::remove_now() {
  if (owner_ != 0 && owner_ == ::getpid()) remove_bound_socket(file_);
  owner_ = 0;
}

Result<void> accept_pending(int listener, const std::function<void(UniqueFd)>& on_connection) {
  for (;;) {
    UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return success();
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return fail_system(errno);
    }
    if (is_own_user(connection.get())) on_connection(std::move(connection));
  }
}

void answer_and_close(UniqueFd connection, char answer) {
  while (::send(connection.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
  }
}

void close_listener(UniqueFd listener) {
  if (!listener) return;
  // A Unix listener shut for reading refuses new connections and still hands out the ones
  // already waiting; closing it at once would reset those, which reads as no answer.
  ::shutdown(listener.get(), SHUT_RD);
  (void)accept_pending(listener.get(), [](UniqueFd connection) {
    answer_and_close(std::move(connection), kDeclinedAnswer);
  });
}

IncomingHandoff::Progress IncomingHandoff::read_available() {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      heard_from_ = true;
      std::string_view bytes(buffer, static_cast<std::size_t>(n));
      std::size_t taken = frame_.feed(bytes);
      if (frame_.state() == FrameReader::State::Complete) {
        trailer_.assign(bytes.substr(taken, kMaxTrailerSize));
        read_trailer();
        return Progress::Received;
      }
      if (frame_.state() == FrameReader::State::TooLarge) return Progress::Ended;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::NeedMore;
    return Progress::Ended;
  }
}

bool IncomingHandoff::heard_from() const {
  char byte = 0;
  return heard_from_ || ::recv(fd_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void IncomingHandoff::read_trailer() {
  char buffer[kMaxTrailerSize];
  while (trailer_.size() < kMaxTrailerSize) {
    ssize_t n = ::recv(fd_.get(), buffer, kMaxTrailerSize - trailer_.size(), 0);
    if (n > 0) {
      trailer_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nothing more has arrived, the peer is done, or the read failed
    }
  }
}

HandoffOutcome hand_off_once(const std::string& path, std::string_view frame,
                             std::string_view token_frame, Clock::time_point deadline) {
  auto address = socket_address(path);
  if (!address) return HandoffOutcome::Failed;
  UniqueFd fd = stream_socket();
  if (!fd) return HandoffOutcome::Failed;
  // A missing socket, a stale one, one that refuses connections and one whose queue is full
  // all count as not found.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return HandoffOutcome::NotFound;
  return send_and_wait(fd.get(), frame, token_frame, deadline);
}

HandoffOutcome hand_off(const std::string& path, std::string_view frame,
                        std::string_view token_frame, const HandoffTiming& timing) {
  HandoffOutcome outcome = HandoffOutcome::NotFound;
  for (int attempt = 1; attempt <= timing.attempts; ++attempt) {
    outcome = hand_off_once(path, frame, token_frame, Clock::now() + timing.send_timeout);
    if (outcome != HandoffOutcome::NotFound && outcome != HandoffOutcome::Declined) break;
    if (attempt < timing.attempts) std::this_thread::sleep_for(timing.interval);
  }
  return outcome;
}

}  // namespace shell::single_instance
