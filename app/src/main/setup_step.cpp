#include "main/setup_step.hpp"

#include <optional>
#include <string>

#include "main/device_identity.hpp"
#include "main/navigation.hpp"
#include "main/page_scripts.hpp"
#include "main/studio_origin.hpp"

namespace quillmarch {

shell::Result<void> set_up_main_window(shell::App& app) {
  const auto& windows = app.context().manifest.windows;
  if (windows.empty()) return shell::fail("the manifest declares no window");
  const shell::WindowDecl& main_window = windows.front();

  shell::Result<StudioOrigin> studio = studio_origin();
  if (!studio) return std::move(studio).take_error();

  shell::WindowBuilder builder(app, main_window);
  shell::Result<std::optional<std::string>> seeding = device_seeding_script(main_window);
  if (!seeding) return std::move(seeding).take_error();
  if (seeding.value()) builder.page_script(std::move(*seeding.value()), true);
  builder.page_script(shell_flags_script(studio->origin), true);

  builder.on_new_window(new_window_hook);
  builder.on_navigation([studio = *studio](const shell::Url& url) {
    return navigation_hook(url, studio);
  });

  shell::Result<shell::Window*> built = builder.build();
  if (!built) return std::move(built).take_error();
  return shell::success();
}

}  // namespace quillmarch
