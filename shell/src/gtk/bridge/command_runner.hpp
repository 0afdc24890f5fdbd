#pragma once
// Runs command calls off the main thread, one at a time and in the order they arrive: calls
// of one page (pieces of one file, say) must never overtake each other.

#include <glib.h>

#include <functional>

namespace shell {

class CommandRunner {
 public:
  CommandRunner() = default;
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Queues `work`; an exception it throws is swallowed. Main thread only.
  void submit(std::function<void()> work);

  // Waits for the call that is running, if any, and drops the queued ones.
  void stop();

 private:
  GThreadPool* pool_ = nullptr;
};

}  // namespace shell
