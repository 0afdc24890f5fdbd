#include "gtk/bridge/command_runner.hpp"

#include <cstdio>
#include <cstdlib>

#include "gtk/signal_connection.hpp"
namespace shell {

namespace {

using Work = std::function<void()>;

void run_work(gpointer data, gpointer) {
  auto* work = static_cast<Work*>(data);
  // The work answers its own caller; nothing may escape into GLib.
  firewall("a command", *work);
  delete work;
}

void free_work(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

CommandRunner::~CommandRunner() { stop(); }

void CommandRunner::submit(std::function<void()> work) {
  if (pool_ == nullptr) {
    GError* error = nullptr;
    pool_ = g_thread_pool_new_full(run_work, nullptr, free_work, 1, FALSE, &error);
    if (pool_ == nullptr) {
      // Without a thread the call runs here: slower for the window, but answered.
      g_clear_error(&error);
      run_work(new Work(std::move(work)), nullptr);
      return;
    }
  }
  g_thread_pool_push(pool_, new Work(std::move(work)), nullptr);
}

void CommandRunner::stop() {
  if (pool_ == nullptr) return;
  g_thread_pool_free(pool_, TRUE, TRUE);
  pool_ = nullptr;
}

}  // namespace shell
