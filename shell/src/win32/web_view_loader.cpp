#include "shell/win32/web_view_loader.hpp"

#include <mutex>
#include <optional>
#include <string>

#include "shell/win32/utf16.hpp"
#include "win32/error_text.hpp"

namespace shell::win32 {
namespace {

constexpr const char* kCreateEnvironment = "CreateCoreWebView2EnvironmentWithOptions";
constexpr const char* kAvailableVersion = "GetAvailableCoreWebView2BrowserVersionString";

// The full path of this process's program file.
Result<std::wstring> program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return fail("the program's own path cannot be read: " + windows_error_text(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // Cut short: the path is longer than the buffer.
    path.resize(path.size() * 2);
  }
}

// The export `name` of `module` as the SDK declares it; null when it has none.
template <class Function>
Function entry_point(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

Result<WebViewLoader> load() {
  Result<std::wstring> program = program_path();
  if (!program) return std::move(program).take_error();
  std::wstring path = *program;
  path.resize(path.find_last_of(L'\\') + 1);  // the folder, with its last backslash
  path += kWebViewLoaderFile;
  // The full path alone decides which file loads; its own imports come from its folder and
  // System32 only.
  const HMODULE module = LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr)
    return fail("WebView2Loader.dll cannot be loaded from the program's folder: " +
                windows_error_text(GetLastError()));
  const WebViewLoader loader{
      entry_point<WebViewLoader::CreateEnvironment>(module, kCreateEnvironment),
      entry_point<WebViewLoader::AvailableVersion>(module, kAvailableVersion)};
  if (loader.create_environment == nullptr || loader.available_version == nullptr) {
    FreeLibrary(module);
    return fail(std::string("WebView2Loader.dll has no ") +
                (loader.create_environment == nullptr ? kCreateEnvironment : kAvailableVersion));
  }
  return loader;
}

}  // namespace

Result<WebViewLoader> web_view_loader() {
  static std::once_flag once;
  static std::optional<Result<WebViewLoader>> loaded;
  std::call_once(once, [] { loaded.emplace(load()); });
  return *loaded;
}

Result<std::string> available_web_view_runtime(const WebViewLoader& loader) {
  LPWSTR version = nullptr;
  const HRESULT result = loader.available_version(nullptr, &version);
  std::string text = version != nullptr ? to_utf8(version) : std::string();
  CoTaskMemFree(version);
  if (FAILED(result)) return fail("no WebView2 Runtime is found: " + hresult_text(result));
  if (text.empty()) return fail("no WebView2 Runtime is found");
  return text;
}

}  // namespace shell::win32
