#pragma once
// What the Windows backend keeps for the running application.

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_common/command_runner.hpp"
#include "shell/platform/app.hpp"

namespace shell {

struct App::Impl {
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  Context context;
  StateRegistry state;
  CommandTable commands;
  SetupStep setup;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::string bridge_object;
  std::string local_scheme;

  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  std::vector<std::unique_ptr<Window>> closed_windows;  // freed outside their callbacks
  bool com_initialized = false;
  bool closing = false;
  bool loop_ended = false;
  std::optional<int> exit_status;  // set by App::quit()

  // A message-only window of the main thread that runs the tasks posted from any thread: a
  // window's messages, unlike a thread's, are dispatched by modal loops (a dialog) too.
  std::mutex tasks_lock;  // guards the two below
  HWND task_window = nullptr;
  std::deque<std::function<void()>> tasks;

  // The bridges' command calls, off the main thread. Last, so that it goes first: a call still
  // running is waited for while everything it uses is still there.
  CommandRunner runner;

  // Makes the task window; false with the reason when the system refuses it.
  Result<void> create_task_window();
  // Called when the user closed a window; ends the loop once no window is left.
  void window_closed(App& app, const std::string& label);
  // Runs the tasks queued so far, each behind the firewall.
  void run_tasks();
  // Tells each plug-in once that the application closes (Plugin::closing).
  void begin_closing(App& app);
  // Closes the windows and lets go of the task window and of COM.
  void clean_up();
};

}  // namespace shell
