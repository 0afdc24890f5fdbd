#include "app_common/command_runner.hpp"

#include <system_error>
#include <utility>

#include "core/caught_exception.hpp"

namespace shell {

namespace {

void run_work(const std::function<void()>& work) noexcept {
  // The work answers its own caller; nothing may escape the worker.
  try {
    work();
  } catch (...) {
    report_current_exception("a command");
  }
}

}  // namespace

CommandRunner::~CommandRunner() { stop(); }

void CommandRunner::submit(std::function<void()> work) {
  if (!worker_.joinable()) {
    try {
      stopping_ = false;
      worker_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
      // Without a thread the call runs here: slower for the window, but answered.
      run_work(work);
      return;
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void CommandRunner::stop() {
  if (!worker_.joinable()) return;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_one();
  worker_.join();
  // Freed here, after the worker: what the dropped calls hold goes on this thread.
  dropped.clear();
}

void CommandRunner::serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    run_work(work);
  }
}

}  // namespace shell
