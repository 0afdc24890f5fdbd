// Commands run off the main thread one at a time, in the order they arrived; stopping waits
// for the running one and drops the rest.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app_common/command_runner.hpp"

namespace {

// Each call notes its thread and appends its number, so one run shows both where the calls ran and
// in which order.
TEST(CommandRunner, RunsCallsOffTheCallingThreadInArrivalOrder) {
  shell::CommandRunner runner;
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> last;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  for (int i = 0; i < 200; ++i) {
    runner.submit([&, i] {
      if (std::this_thread::get_id() == caller) on_caller = true;
      std::lock_guard lock(mutex);
      order.push_back(i);
      // Set while the mutex is held, so the test's own lock below also waits for this last call to
      // let go of it.
      if (i == 199) last.set_value();
    });
  }
  // The limit only turns a hang into a failure; a working runner ends the wait as soon as call 199
  // has run.
  ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(on_caller);
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(CommandRunner, StopWaitsForTheRunningCallAndReleasesTheQueuedOnes) {
  shell::CommandRunner runner;
  std::promise<void> started;
  std::atomic<bool> running_finished{false};
  std::atomic<int> queued_ran{0};
  auto queued_owner = std::make_shared<int>(0);
  // Watches the captured value without keeping it alive, so it expires once the last queued call
  // is destroyed.
  std::weak_ptr<int> watch = queued_owner;

  runner.submit([&] {
    started.set_value();
    // Keeps the runner busy while stop() is called, so the five calls behind this one are still
    // queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    running_finished = true;
  });
  for (int i = 0; i < 5; ++i) runner.submit([&, held = queued_owner] { ++queued_ran; });
  // From here only the queued calls own the value.
  queued_owner.reset();
  // Without this wait, stop() could come before the first call had begun and drop it with the
  // others.
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  runner.stop();
  EXPECT_TRUE(running_finished);
  EXPECT_EQ(queued_ran, 0);
  EXPECT_TRUE(watch.expired());  // the dropped calls were freed, not leaked
}

TEST(CommandRunner, AnExceptionEndsOnlyItsOwnCall) {
  shell::CommandRunner runner;
  std::promise<void> after;
  runner.submit([] { throw std::runtime_error("boom"); });
  // This call can only run if the runner outlived the exception before it.
  runner.submit([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

}  // namespace
