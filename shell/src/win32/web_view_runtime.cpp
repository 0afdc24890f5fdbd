/*
 * Reports the WebView2 Runtime's version, or nothing when the loader or the version query fails;
 * the error text is dropped.
 */
#include "shell/win32/web_view_runtime.hpp"

#include "shell/win32/web_view_loader.hpp"

namespace shell::win32 {

std::optional<std::string> installed_web_view_runtime() {
  Result<WebViewLoader> loader = web_view_loader();
  if (!loader) return std::nullopt;
  Result<std::string> version = available_web_view_runtime(*loader);
  if (!version) return std::nullopt;
  return *version;
}

}  // namespace shell::win32
