#pragma once
// The web view runtime's loader, WebView2Loader.dll of the WebView2 SDK, loaded from the
// program's own folder and from no other place, and its two entry points. Once loaded it stays
// until the process ends: the environments it creates run on its code.

#include <windows.h>

#include <string>

#include "shell/core/result.hpp"

// The SDK's interfaces (WebView2.h), named here only as the entry point's parameter types.
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace shell::win32 {

struct WebViewLoader {
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
      PCWSTR browser_executable_folder, PCWSTR user_data_folder,
      ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);
  using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_executable_folder,
                                                    LPWSTR* version);

  CreateEnvironment create_environment;  // CreateCoreWebView2EnvironmentWithOptions
  AvailableVersion available_version;    // GetAvailableCoreWebView2BrowserVersionString
};

// The file name the loader has beside the program.
inline constexpr const wchar_t* kWebViewLoaderFile = L"WebView2Loader.dll";

// The loader beside the program file (the folder of GetModuleFileNameW(nullptr)), loaded by its
// full path with the DLL search limited to its own folder and System32, so that no other folder
// can stand in for it or for what it loads. Loaded at the first call; that call's result,
// success or failure, is every later call's. Failures:
//   "the program's own path cannot be read: <system error>"
//   "WebView2Loader.dll cannot be loaded from the program's folder: <system error>"
//   "WebView2Loader.dll has no <entry point's name>"
Result<WebViewLoader> web_view_loader();

// The runtime's version as the loader finds it (GetAvailableCoreWebView2BrowserVersionString,
// with the channel's name after it for a channel other than Stable). Failures:
//   "no WebView2 Runtime is found: <system error of the loader's answer>"
//   "no WebView2 Runtime is found" (the loader answered success with no version)
Result<std::string> available_web_view_runtime(const WebViewLoader& loader);

}  // namespace shell::win32
