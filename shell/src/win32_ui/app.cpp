// The running application on Windows: the thread's message loop, its windows and the way out.

#include <cstdio>
#include <exception>
#include <utility>

#include "app_common/app_steps.hpp"
#include "win32_ui/app_impl.hpp"

namespace shell {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr const wchar_t* kTaskWindowClass = L"shell-tasks";

// The task window's procedure: a C edge, so nothing thrown leaves it (each task has its own
// firewall in run_tasks).
LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  } else if (message == kRunTasks) {
    if (auto* impl = reinterpret_cast<App::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      impl->run_tasks();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void run_firewalled(const char* what, const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s failed\n", what);
  }
}

}  // namespace

App::Impl::~Impl() { clean_up(); }

Result<void> App::Impl::create_task_window() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = task_window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = kTaskWindowClass;
  // A class left registered by an earlier application of this process is as good.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("the main thread's task window cannot be registered");
  task_window =
      CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this);
  if (task_window == nullptr) return fail("the main thread's task window cannot be made");
  return success();
}

void App::Impl::run_tasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> hold(tasks_lock);
      if (tasks.empty()) return;
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    run_firewalled("a task of the main loop", task);
  }
}

void App::Impl::window_closed(App& app, const std::string& label) {
  if (auto it = windows.find(label); it != windows.end()) {
    // The window is inside its own callback: keep it until the clean-up.
    closed_windows.push_back(std::move(it->second));
    windows.erase(it);
  }
  if (!windows.empty()) return;
  if (!loop_ended) {
    loop_ended = true;
    PostQuitMessage(0);
  }
  begin_closing(app);
}

void App::Impl::begin_closing(App& app) {
  if (closing) return;
  closing = true;
  tell_plugins_closing(app, plugins);
}

void App::Impl::clean_up() {
  windows.clear();
  closed_windows.clear();
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> hold(tasks_lock);
    std::swap(window, task_window);
    tasks.clear();
  }
  if (window != nullptr) DestroyWindow(window);
  if (com_initialized) CoUninitialize();
  com_initialized = false;
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() = default;

const Context& App::context() const { return impl_->context; }
const StateRegistry& App::state() const { return impl_->state; }
const CommandTable& App::commands() const { return impl_->commands; }

Window* App::window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

int App::run() {
  if (!quitting()) {
    // The set-up step runs once, as soon as the loop turns.
    post([this] { run_setup_step(*this, impl_->setup); });
    MSG message;
    while (!impl_->loop_ended && GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  impl_->begin_closing(*this);
  impl_->clean_up();
  return impl_->exit_status.value_or(0);
}

void App::quit(int status) {
  impl_->exit_status = status;
  if (!impl_->loop_ended) {
    impl_->loop_ended = true;
    PostQuitMessage(status);
  }
  impl_->begin_closing(*this);
}

bool App::quitting() const { return impl_->exit_status.has_value(); }

void App::post(std::function<void()> task) {
  std::lock_guard<std::mutex> hold(impl_->tasks_lock);
  // Once the application has cleaned up, a task has nowhere to run.
  if (impl_->task_window == nullptr) return;
  impl_->tasks.push_back(std::move(task));
  PostMessageW(impl_->task_window, kRunTasks, 0, 0);
}

}  // namespace shell
