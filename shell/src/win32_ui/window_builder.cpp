// Building a window on Windows: on the system web view's runtime, looked for first.

#include "app_common/window_addresses.hpp"
#include "shell/platform/app.hpp"
#include "shell/platform/external_programs.hpp"
#include "shell/win32/known_folder.hpp"
#include "shell/win32/web_view_runtime.hpp"
#include "win32_ui/app_impl.hpp"
#include "win32_ui/web_view_window.hpp"

namespace shell {

namespace {

// The web view's profile: the user's local application data, in the application's own folder,
// kept between runs. Empty (the runtime's default, beside the program) when the system names
// no such folder.
std::string user_data_folder(const Context& context) {
  std::optional<std::string> local = win32::known_folder(FOLDERID_LocalAppData);
  const std::string& identifier = context.manifest.identity.identifier;
  if (!local || identifier.empty()) return "";
  return *local + "\\" + identifier;
}

}  // namespace

Result<Window*> WindowBuilder::build() {
  if (!win32::installed_web_view_runtime()) {
    // The user is told, and may fetch the runtime from the dialog's link, before the window's
    // building fails; a launch meanwhile brings the dialog forward.
    if (!win32::show_missing_runtime_dialog(
            [](const std::string& address) { (void)open_with_default_handler(address); }))
      return fail(
          "the WebView2 Runtime is not installed, and the dialog saying so could not "
          "be shown");
    return fail("the WebView2 Runtime is not installed");
  }
  App::Impl& impl = app_.impl();
  if (impl.windows.count(decl_.label) != 0)
    return fail("a window labelled " + decl_.label + " exists already");
#if SHELL_WEBVIEW2
  Result<std::string> start = start_address(decl_, impl.local_scheme);
  SHELL_RETURN_IF_FAILED(start);
  Result<std::string> error_page =
      optional_local_address(load_error_page_, impl.local_scheme, "load error page");
  SHELL_RETURN_IF_FAILED(error_page);
  Result<std::string> openable =
      optional_local_address(page_openable_local_, impl.local_scheme, "local page");
  SHELL_RETURN_IF_FAILED(openable);
  WebViewWindowPlan plan;
  plan.start_address = std::move(start.value());
  plan.local_content = impl.context.content;
  plan.error_page = std::move(error_page.value());
  plan.page_openable_local = std::move(openable.value());
  plan.decl = decl_;
  plan.scripts = scripts_;
  plan.navigation = navigation_;
  plan.new_window = new_window_;
  plan.developer_tools = developer_tools_;
  plan.local_scheme = impl.local_scheme;
  plan.user_data_folder = user_data_folder(impl.context);
  plan.bridge = app_bridge_calls(app_);
  const std::string label = decl_.label;
  Result<std::unique_ptr<Window>> window = build_web_view_window(
      std::move(plan), [&app = app_, label] { app.impl().window_closed(app, label); });
  SHELL_RETURN_IF_FAILED(window);
  Window* built = window->get();
  impl.windows.emplace(label, std::move(window.value()));
  return built;
#else
  return fail("this build of the program was made without the WebView2 SDK, and has no window");
#endif
}

}  // namespace shell
