// Building the application on Windows: COM for the web view, the main thread's task window,
// then the plug-ins, in that order.

#include <objbase.h>
#include <windows.h>

#include <utility>

#include "app_common/app_steps.hpp"
#include "shell/platform/app.hpp"
#include "win32_ui/app_impl.hpp"

namespace shell {

Result<std::unique_ptr<App>> AppBuilder::build(Context context) && {
  auto impl = std::make_unique<App::Impl>();
  impl->context = std::move(context);
  impl->state = std::move(state_);
  impl->commands = std::move(commands_);
  impl->setup = std::move(setup_);
  impl->plugins = std::move(plugins_);
  impl->bridge_object = std::move(bridge_object_);
  impl->local_scheme = std::move(local_scheme_);

  // The web view lives in a single-threaded apartment on the main thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return fail("COM cannot start on the main thread");
  impl->com_initialized = true;
  if (Result<void> tasks = impl->create_task_window(); !tasks) return std::move(tasks).take_error();

  std::unique_ptr<App> app(new App(std::move(impl)));
  if (Result<void> plugins = initialize_plugins(*app, app->impl().plugins); !plugins)
    return std::move(plugins).take_error();
  return app;
}

}  // namespace shell
