#include <optional>
#include <string>
#include <utility>

#include "gtk/app_impl.hpp"
#include "gtk/web_context.hpp"
#include "gtk/window/shell_window.hpp"
#include "shell/core/url.hpp"
#include "shell/platform/app.hpp"

namespace shell {

namespace {

// A path of the local content as an address of the shell's local origin.
Result<std::string> local_address(std::string path, const std::string& local_scheme) {
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::optional<Url> url = Url::parse(local_scheme + "://localhost" + path);
  if (!url) return fail("not a valid path");
  return url->href();
}

// Where the web view keeps page storage, as the web context names it.
std::string data_folder(const WindowDecl& decl, const std::string& identifier) {
  gchar* folder = decl.data_directory
                      ? g_canonicalize_filename(decl.data_directory->c_str(), g_get_user_data_dir())
                      : g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  std::string path(folder);
  g_free(folder);
  return path;
}

// The address a window starts on: an outside web address as declared, or a path of the
// local content on the shell's local origin.
Result<std::string> start_address(const WindowDecl& decl, const std::string& local_scheme) {
  if (decl.url_is_external) {
    std::optional<Url> url = Url::parse(decl.url);
    if (!url)
      return fail("the start address \"" + decl.url + "\" of window " + decl.label +
                  " is not a web address");
    return url->href();
  }
  Result<std::string> local = local_address(decl.url, local_scheme);
  if (!local)
    return fail("the local path \"" + decl.url + "\" of window " + decl.label +
                " is not a valid path");
  return local;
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

  std::string error_page;
  if (!load_error_page_.empty()) {
    Result<std::string> local = local_address(load_error_page_, impl.local_scheme);
    if (!local) return fail("the load error page \"" + load_error_page_ + "\" is not a valid path");
    error_page = std::move(local.value());
  }

  std::string openable;
  if (!page_openable_local_.empty()) {
    Result<std::string> local = local_address(page_openable_local_, impl.local_scheme);
    if (!local) return fail("the local page \"" + page_openable_local_ + "\" is not a valid path");
    openable = std::move(local.value());
  }

  WindowParts parts{decl_,
                    std::move(address.value()),
                    scripts_,
                    navigation_,
                    new_window_,
                    std::move(error_page),
                    std::move(openable),
                    open_link_label_,
                    developer_tools_,
                    permission_prompts_,
                    data_folder(decl_, impl.context.manifest.identity.identifier),
                    std::move(web_context_plan)};
  std::unique_ptr<ShellWindow> window = ShellWindow::open(app_, std::move(parts));
  Window* handle = window.get();
  impl.windows.emplace(decl_.label, std::move(window));
  return handle;
}

}  // namespace shell
