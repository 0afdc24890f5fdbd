/*
 * Decides whether this launch is the running instance or hands itself over to one.
 * check_single_instance opens the private folder and tries the lock; while another process holds
 * it, the launch is sent over the socket, with further tries when nobody takes it. Once the lock
 * is held, it starts to listen for later launches. The result separates the cases: second_launch
 * for a launch that should not go on, and a problem text when the lock or the listener could not
 * be had.
 */
#include "posix/single_instance_check.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "posix/instance_lock.hpp"
#include "shell/core/file_name.hpp"
#include "shell/posix/read_file.hpp"

namespace shell::single_instance {
namespace {

// Gives the working folder, doubling the buffer from 4096 bytes up to 1 MiB, or "" when it cannot
// be told, for example because the folder was removed.
std::string working_folder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The kernel keeps the arguments as they were passed, each ended by a NUL byte.
std::vector<std::string> process_arguments() {
  const std::string all = read_whole_file("/proc/self/cmdline").value_or(std::string());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    // Stepping over one NUL at a time keeps empty arguments: "a", NUL, NUL, "b", NUL gives "a", ""
    // and "b".
    start = end + 1;
  }
  return args;
}

// Wayland launchers set the first, X11 startup notification the second; many set both.
constexpr const char* kTokenVariables[] = {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"};

std::string launch_activation_token() {
  for (const char* name : kTokenVariables) {
    const char* value = std::getenv(name);
    // An unfit value in the first variable does not hide a good one in the second.
    if (value != nullptr && is_activation_token(value)) return value;
  }
  return {};
}

}  // namespace

// The lock and the socket lie in the same folder, so their names must differ.
std::string lock_name(const std::string& identifier) { return identifier + "-sim"; }
std::string socket_name(const std::string& identifier) { return identifier + "-siw"; }

CheckResult check_single_instance(const std::string& identifier, const Handoff& launch,
                                  const RuntimeFolderSources& sources,
                                  const HandoffTiming& timing) {
  CheckResult result;
  // The identifier becomes part of folder and file names, so it is checked before any path is
  // built.
  if (!can_name_a_file(identifier)) {
    result.problem = "the application identifier \"" + identifier + "\" cannot name a file";
    return result;
  }
  auto folder = private_runtime_folder(identifier, sources);
  if (!folder) {
    result.problem = folder.error();
    return result;
  }
  // A try that finds no socket, or that an instance which is closing declines, takes the
  // lock again: once that instance has let it go, this launch is the running instance.
  const std::string path = folder->path + "/" + socket_name(identifier);
  const std::string frame = frame_message(kHandoffId, build_payload(launch));
  const std::string token = token_frame(launch.activation_token);
  // Bounds all tries together: 10 attempts 100 ms apart with a send timeout of 2 s would give 3 s.
  const auto give_up_at =
      std::chrono::steady_clock::now() + timing.attempts * timing.interval + timing.send_timeout;
  InstanceLock lock;
  for (int attempt = 1;; ++attempt) {
    lock = take_instance_lock(*folder, lock_name(identifier));
    // Both Acquired and Failed leave the loop; they are told apart below.
    if (lock.outcome != InstanceLock::Outcome::HeldElsewhere) break;
    const auto now = std::chrono::steady_clock::now();
    // Each try gets the send timeout, cut short where the overall limit comes first.
    result.handoff =
        hand_off_once(path, frame, token, std::min(now + timing.send_timeout, give_up_at));
    const bool again =
        result.handoff == HandoffOutcome::NotFound || result.handoff == HandoffOutcome::Declined;
    // Ends as a second launch even when the last try found no socket or was declined, because the
    // lock is still held elsewhere; result.handoff tells what came of it.
    if (!again || attempt >= timing.attempts || std::chrono::steady_clock::now() >= give_up_at) {
      result.second_launch = true;
      forget_activation_token(launch.activation_token);
      return result;
    }
    std::this_thread::sleep_for(timing.interval);
  }
  // Clears the outcome of an earlier try, such as Declined, now that this launch goes on by
  // itself.
  result.handoff = HandoffOutcome::NotFound;
  if (lock.outcome == InstanceLock::Outcome::Failed) {
    // Without the lock we cannot know whether a socket there is stale: leave it alone.
    result.problem = lock.error;
    return result;
  }
  // The lock comes before the socket: while it is held, no other launch gets as far as listening
  // under this name.
  result.lock = std::move(lock.fd);
  auto listener = listen_for_handoffs(*folder, socket_name(identifier));
  if (listener) {
    result.listener = std::move(listener->socket);
    result.socket_file = std::move(listener->file);
  } else {
    result.problem = listener.error();
  }
  return result;
}

std::string single_instance_off_text(const std::string& problem) {
  return "Single instance is off, so another launch will open another window: " + problem + "\n";
}

// Only reads the activation token; the variables stay set until forget_activation_token is called.
Handoff current_launch() {
  return Handoff{process_arguments(), working_folder(), launch_activation_token()};
}

void forget_activation_token(const std::string& token) {
  if (token.empty()) return;
  for (const char* name : kTokenVariables) {
    const char* value = std::getenv(name);
    // Compares values so that a variable holding a different token stays. Once unset, the token is
    // no longer passed on to programs started from here.
    if (value != nullptr && token == value) ::unsetenv(name);
  }
}

}  // namespace shell::single_instance
