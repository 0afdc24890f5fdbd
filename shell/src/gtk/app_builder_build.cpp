// Building the application on GTK: the display, the event loop, the built-in commands and
// the plug-ins, in that order.

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "app_common/app_steps.hpp"
#include "gtk/accessibility_bus.hpp"
#include "gtk/app_impl.hpp"
#include "gtk/bridge/builtin_registration.hpp"
#include "shell/platform/app.hpp"

namespace shell {

namespace {

std::string display_error() {
  const char* display = g_getenv("DISPLAY");
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0'))
    return "cannot open display: no display is set";
  return std::string("cannot open display: ") +
         (display != nullptr && *display != '\0' ? display : wayland);
}

}  // namespace

Result<std::unique_ptr<App>> AppBuilder::build(Context context) && {
  // The program's name on the desktop (window class, application name) is its identity, not
  // the executable's file name.
  if (!context.manifest.identity.identifier.empty())
    g_set_prgname(context.manifest.identity.identifier.c_str());
  if (!context.manifest.identity.product_name.empty())
    g_set_application_name(context.manifest.identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail(display_error());
  settle_accessibility_bus();

  auto impl = std::make_unique<App::Impl>();
  impl->context = std::move(context);
  impl->state = std::move(state_);
  impl->commands = std::move(commands_);
  impl->setup = std::move(setup_);
  impl->plugins = std::move(plugins_);
  impl->bridge_object = std::move(bridge_object_);
  impl->local_scheme = std::move(local_scheme_);
  impl->loop = g_main_loop_new(nullptr, FALSE);

  if (Result<void> builtins =
          register_builtin_commands(impl->commands, impl->context, impl->inner_sizes);
      !builtins)
    return std::move(builtins).take_error();

  std::unique_ptr<App> app(new App(std::move(impl)));
  if (Result<void> plugins = initialize_plugins(*app, app->impl().plugins); !plugins)
    return std::move(plugins).take_error();
  return app;
}

}  // namespace shell
