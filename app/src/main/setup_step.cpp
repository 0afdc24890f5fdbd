#include "main/setup_step.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "build_config.hpp"
#include "main/device_identity.hpp"
#include "main/navigation.hpp"
#include "main/page_scripts.hpp"
#include "main/permission_questions.hpp"
#include "main/studio_origin.hpp"

namespace quillmarch {

namespace {

// A page of the program's local content, beside the boot page.
constexpr const char* kLoadErrorPage = "/load-error.html";

}  // namespace

shell::Result<void> set_up_main_window(shell::App& app) {
  const auto& windows = app.context().manifest.windows;
  if (windows.empty()) return shell::fail("the manifest declares no window");
  const shell::WindowDecl& main_window = windows.front();

  shell::Result<StudioOrigin> studio = studio_origin();
  SHELL_RETURN_IF_FAILED(studio);

  shell::WindowBuilder builder(app, main_window);
  shell::Result<std::optional<std::string>> seeding = device_seeding_script(main_window);
  SHELL_RETURN_IF_FAILED(seeding);
  if (seeding.value()) builder.page_script(std::move(*seeding.value()), true);
  builder.page_script(shell_flags_script(studio->origin), true);

  builder.on_new_window(new_window_hook);
  builder.on_navigation(
      [studio = *studio](const shell::Url& url) { return navigation_hook(url, studio); });

  // When the studio cannot be shown, the window says why and tries again by itself.
  builder.load_error_page(kLoadErrorPage);
  // The rest of the local content is the program's own business; a test build lets the studio
  // page open the tests' probe page.
  builder.page_openable_local(build_config::kTestProbePage);
  // A link's context menu opens it where the navigation policy opens other sites.
  builder.open_link_item("Открыть ссылку в браузере");
  // The web inspector only in a test build.
  builder.developer_tools(!std::string_view(build_config::kTrustedTestCert).empty());
  // Notifications, microphone, camera and the like: the user decides, once per origin.
  builder.permission_prompts(permission_prompts(studio->origin));

  shell::Result<shell::Window*> built = builder.build();
  SHELL_RETURN_IF_FAILED(built);
  return shell::success();
}

}  // namespace quillmarch
