/*
 * Builds a window from the builder's declaration and hooks: it refuses a label already in use,
 * works out the start address, plans the web context when none exists yet, checks the two optional
 * local addresses, and hands everything to ShellWindow::open as one WindowParts. Each of these
 * steps returns its error before open is called, so a failed check adds nothing to the window map.
 * The map then owns the window.
 */
#include <optional>
#include <string>
#include <utility>

#include "app_common/window_addresses.hpp"
#include "gtk/app_impl.hpp"
#include "gtk/web_context.hpp"
#include "gtk/window/shell_window.hpp"
#include "shell/core/url.hpp"
#include "shell/platform/app.hpp"

namespace shell {

namespace {

// Where the web view keeps page storage, as the web context names it.
std::string data_folder(const WindowDecl& decl, const std::string& identifier) {
  // A relative directory is resolved against the user data folder, an absolute one keeps its
  // place: with /home/u/.local/share, "profile" becomes /home/u/.local/share/profile. Both GLib
  // calls return a new string, freed below once copied.
  gchar* folder = decl.data_directory
                      ? g_canonicalize_filename(decl.data_directory->c_str(), g_get_user_data_dir())
                      : g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  std::string path(folder);
  g_free(folder);
  return path;
}

}  // namespace

Result<Window*> WindowBuilder::build() {
  App::Impl& impl = app_.impl();
  if (impl.windows.count(decl_.label) != 0)
    return fail("a window labelled " + decl_.label + " already exists");

  Result<std::string> address = start_address(decl_, impl.local_scheme);
  SHELL_RETURN_IF_FAILED(address);

  // The window shows itself before the web context is made; what can fail fails here.
  std::optional<WebContextPlan> web_context_plan;
  if (!impl.web_context) {
    Result<WebContextPlan> plan = plan_web_context(impl.context, decl_.data_directory);
    SHELL_RETURN_IF_FAILED(plan);
    web_context_plan = std::move(plan.value());
  }

  Result<std::string> error_page =
      optional_local_address(load_error_page_, impl.local_scheme, "load error page");
  SHELL_RETURN_IF_FAILED(error_page);
  Result<std::string> openable =
      optional_local_address(page_openable_local_, impl.local_scheme, "local page");
  SHELL_RETURN_IF_FAILED(openable);

  // The values follow the field order of WindowParts. The declaration is copied, not moved, as its
  // label is the map key below.
  WindowParts parts{decl_,
                    std::move(address.value()),
                    scripts_,
                    navigation_,
                    new_window_,
                    std::move(error_page.value()),
                    std::move(openable.value()),
                    open_link_label_,
                    developer_tools_,
                    permission_prompts_,
                    data_folder(decl_, impl.context.manifest.identity.identifier),
                    std::move(web_context_plan)};
  std::unique_ptr<ShellWindow> window = ShellWindow::open(app_, std::move(parts));
  // Taken before the move below empties `window`.
  Window* handle = window.get();
  impl.windows.emplace(decl_.label, std::move(window));
  return handle;
}

}  // namespace shell
