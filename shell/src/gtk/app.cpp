// The running application: the GLib main loop, its windows and the way out.

#include <utility>

#include "app_common/app_steps.hpp"
#include "gtk/app_impl.hpp"
#include "gtk/signal_connection.hpp"
#include "gtk/web_context.hpp"
#include "gtk/window/shell_window.hpp"
#include "shell/platform/app.hpp"

namespace shell {

App::Impl::Impl() = default;

App::Impl::~Impl() { clean_up(); }

void App::Impl::window_closed(App& app, const std::string& label) {
  inner_sizes.erase(label);
  if (auto it = windows.find(label); it != windows.end()) {
    // The window is inside its own callback: keep it until the clean-up.
    closed_windows.push_back(std::move(it->second));
    windows.erase(it);
  }
  if (!windows.empty()) return;
  if (loop != nullptr) g_main_loop_quit(loop);
  begin_closing(app);
}

void App::Impl::create_web_context(const WebContextPlan& plan) {
  web_context = shell::create_web_context(context, local_scheme, plan);
  services.download_listener = connect_signal<void(WebKitWebContext*, WebKitDownload*)>(
      web_context.get(), "download-started", "a download's start",
      [this](WebKitWebContext*, WebKitDownload* download) { offer_download(download); },
      [](WebKitWebContext*, WebKitDownload* download) { webkit_download_cancel(download); });
}

void App::Impl::offer_download(WebKitDownload* download) {
  for (auto& [label, window] : windows)
    if (window->take_download(download)) return;
  // A download of no window's view would otherwise be saved unasked.
  webkit_download_cancel(download);
}

void App::Impl::begin_closing(App& app) {
  if (closing) return;
  closing = true;
  tell_plugins_closing(app, plugins);
}

void App::Impl::clean_up() {
  if (cleaned_up) return;
  cleaned_up = true;
  // No answer is waited for: the running call ends, queued ones are dropped.
  runner.stop();
  for (auto& [label, window] : windows) window->close();
  windows.clear();
  closed_windows.clear();
  services.download_listener.disconnect();
  web_context.reset();
  if (loop != nullptr) g_main_loop_unref(loop);
  loop = nullptr;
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

namespace {

gboolean run_setup(gpointer data) {
  App& app = *static_cast<App*>(data);
  run_setup_step(app, app.impl().setup);
  return G_SOURCE_REMOVE;
}

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  // A task answers for itself; nothing may escape into GLib.
  firewall("a task of the main loop", *static_cast<Task*>(data));
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

int App::run() {
  if (!quitting()) {
    // The set-up step runs once, as soon as the loop turns; a loop that ends first drops it.
    g_autoptr(GSource) setup = g_idle_source_new();
    g_source_set_priority(setup, G_PRIORITY_DEFAULT);
    g_source_set_callback(setup, run_setup, this, nullptr);
    g_source_attach(setup, g_main_context_default());
    g_main_loop_run(impl_->loop);
    g_source_destroy(setup);
  }
  impl_->begin_closing(*this);
  impl_->clean_up();
  return impl_->exit_status.value_or(0);
}

void App::quit(int status) {
  impl_->exit_status = status;
  if (impl_->loop != nullptr) g_main_loop_quit(impl_->loop);
  impl_->begin_closing(*this);
}

bool App::quitting() const { return impl_->exit_status.has_value(); }

void App::post(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new Task(std::move(task)), free_task);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace shell
