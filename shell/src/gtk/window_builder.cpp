/*
 * Opens a window from its declaration: checks that the label is free, turns the declared URL into
 * a start address, makes the web context if there is none, and stores the opened window under its
 * label. The web context is kept in App::Impl and shared by later windows, so the data directory
 * passed to it is that of the window that finds none.
 */
#include <optional>
#include <utility>

#include "gtk/app_impl.hpp"
#include "gtk/shell_window.hpp"
#include "gtk/web_context.hpp"
#include "shell/app.hpp"
#include "shell/url.hpp"

namespace shell {

namespace {

// The address a window starts on: an outside web address as declared, or a path of the
// local content on the shell's local origin.
Result<std::string> start_address(const WindowDecl& decl, const std::string& local_scheme) {
  if (decl.url_is_external) {
    std::optional<Url> url = Url::parse(decl.url);
    if (!url) return fail("the start address \"" + decl.url + "\" of window " + decl.label +
                          " is not a web address");
    return url->href();
  }
  std::string path = decl.url;
  // An empty path becomes "/" and "help.html" becomes "/help.html", so that the host stays
  // localhost: without the slash the name would run into it.
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::optional<Url> url = Url::parse(local_scheme + "://localhost" + path);
  if (!url) return fail("the local path \"" + decl.url + "\" of window " + decl.label +
                        " is not a valid path");
  return url->href();
}

}  // namespace

Result<Window*> WindowBuilder::build() {
  App::Impl& impl = app_.impl();
  if (impl.windows.count(decl_.label) != 0)
    return fail("a window labelled " + decl_.label + " already exists");

  Result<std::string> address = start_address(decl_, impl.local_scheme);
  SHELL_RETURN_IF_FAILED(address);

  if (impl.web_context == nullptr) {
    Result<WebKitWebContext*> web_context =
        create_web_context(impl.context, impl.local_scheme, decl_.data_directory);
    SHELL_RETURN_IF_FAILED(web_context);
    impl.web_context = web_context.value();
  }

  WindowParts parts{decl_, std::move(address.value()), scripts_, navigation_, new_window_};
  std::unique_ptr<ShellWindow> window =
      ShellWindow::open(app_, impl.web_context, std::move(parts));
  // Taken first, as the move into the map leaves `window` null.
  Window* handle = window.get();
  impl.windows.emplace(decl_.label, std::move(window));
  return handle;
}

}  // namespace shell
