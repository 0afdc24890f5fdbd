#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <type_traits>

#include "core/web_view_runtime.hpp"
#include "shell/win32/utf16.hpp"
#include "shell/win32/web_view_runtime.hpp"

namespace shell::win32 {
namespace {

// The dialog this thread shows, from its creation to its end.
thread_local HWND shown_dialog = nullptr;

// The task dialog's callback: a C edge, so nothing thrown leaves it.
HRESULT CALLBACK dialog_callback(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
  const auto* open_link = reinterpret_cast<const std::function<void(const std::string&)>*>(data);
  if (notification == TDN_CREATED) {
    shown_dialog = dialog;
  } else if (notification == TDN_DESTROYED) {
    shown_dialog = nullptr;
  } else if (notification == TDN_HYPERLINK_CLICKED) {
    // The address the program put there, never what the notification carries.
    try {
      (*open_link)(web_view_runtime::kDownloadAddress);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "opening %s failed: %s\n", web_view_runtime::kDownloadAddress, e.what());
    } catch (...) {
      std::fprintf(stderr, "opening %s failed\n", web_view_runtime::kDownloadAddress);
    }
  }
  return S_OK;
}

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

struct LibraryFreeing {
  void operator()(HMODULE library) const { FreeLibrary(library); }
};
using UniqueLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreeing>;

}  // namespace

bool show_missing_runtime_dialog(const std::function<void(const std::string&)>& open_link) {
  // Common Controls 6, which the program's manifest selects, has the task dialog; an earlier
  // one does not, and a process without the manifest must still start: so it is looked up.
  UniqueLibrary controls(LoadLibraryW(L"comctl32.dll"));
  if (!controls) return false;
  auto show = reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls.get(), "TaskDialogIndirect")));
  if (show == nullptr) return false;
  const std::wstring title = to_utf16(web_view_runtime::kMissingRuntimeTitle);
  const std::wstring text = to_utf16(web_view_runtime::missing_runtime_text());
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.pfCallback = dialog_callback;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&open_link);
  int button = 0;
  return SUCCEEDED(show(&config, &button, nullptr, nullptr));
}

bool raise_missing_runtime_dialog() {
  if (shown_dialog == nullptr) return false;
  if (IsIconic(shown_dialog)) ShowWindow(shown_dialog, SW_RESTORE);
  ShowWindow(shown_dialog, SW_SHOW);
  SetForegroundWindow(shown_dialog);
  return true;
}

}  // namespace shell::win32
