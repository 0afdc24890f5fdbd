#pragma once
// Runs command calls off the main thread, one at a time and in the order they arrive: calls
// of one page (pieces of one file, say) must never overtake each other. Portable: one worker
// thread of the standard library, started with the first call.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace shell {

class CommandRunner {
 public:
  CommandRunner() = default;
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Queues `work`; an exception it throws is said on the error stream as "a command: <text>".
  // Main thread only.
  void submit(std::function<void()> work);

  // Waits for the call that is running, if any, and drops the queued ones. Main thread only.
  void stop();

 private:
  void serve();

  std::mutex lock_;  // guards the three below
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace shell
