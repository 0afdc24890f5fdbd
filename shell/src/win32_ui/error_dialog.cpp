/*
 * Shows an error in a modal system message box with the product's name as its title, and returns
 * once the user has dismissed it.
 */
#include "shell/platform/error_dialog.hpp"

#include <windows.h>

#include "shell/platform/app.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

void show_fatal_error(App& app, const std::string& primary, const std::string& secondary) {
  const std::wstring title = win32::to_utf16(app.context().manifest.identity.product_name);
  const std::wstring text = win32::to_utf16(primary + "\n\n" + secondary);
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace shell
