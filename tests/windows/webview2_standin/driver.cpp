// The stand-in's exports: the loader's two entry points, and the driver a test uses. In the test
// program's own process a test calls QuillmarchStandinCommand and QuillmarchStandinJournal; a
// test of another process (the program under Wine) sets QUILLMARCH_WEBVIEW2_STANDIN to a folder
// and drops commands there as files commands\<number>.json (written elsewhere and renamed in),
// which the stand-in runs on the program's thread in the order of their numbers, deleting each;
// every call, event and reply lands in journal.jsonl there. A config.json there, read when the
// stand-in loads, sets the answers of its entry points (objects.hpp).

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "journal.hpp"
#include "objects.hpp"
#include "tasks.hpp"

namespace standin {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;

std::mutex tasks_lock;
std::vector<std::function<void()>> tasks;
HWND tasks_window = nullptr;

LRESULT CALLBACK tasks_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTasks) return DefWindowProcW(window, message, wparam, lparam);
  std::vector<std::function<void()>> now;
  {
    std::lock_guard<std::mutex> hold(tasks_lock);
    now.swap(tasks);
  }
  for (auto& task : now) task();
  return 0;
}

// Made on the program's thread at its first call into the stand-in.
void make_tasks_window() {
  if (tasks_window != nullptr) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = tasks_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"QuillmarchWebView2Standin";
  RegisterClassW(&window_class);
  tasks_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, window_class.hInstance, nullptr);
}

std::string read_file(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

nlohmann::json run(const nlohmann::json& command) {
  if (command.contains("fire")) return fire(command);
  if (command.contains("configure")) {
    configure(command["configure"]);
    return nlohmann::json::object();
  }
  return {{"error", "unknown command"}};
}

// The next command file of the driver's folder, by number; empty when none.
std::wstring next_command(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\commands\\*.json").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::vector<std::pair<long, std::wstring>> names;
  do {
    names.emplace_back(std::wcstol(found.cFileName, nullptr, 10), found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return folder + L"\\commands\\" + std::min_element(names.begin(), names.end())->second;
}

// Watches the driver's folder for commands while the process runs.
void watch_commands(std::wstring folder) {
  for (;;) {
    const std::wstring path = next_command(folder);
    if (path.empty()) {
      Sleep(20);
      continue;
    }
    const std::string text = read_file(path);
    DeleteFileW(path.c_str());
    post([text] {
      const nlohmann::json command = nlohmann::json::parse(text, nullptr, false);
      const nlohmann::json reply =
          command.is_discarded() ? nlohmann::json{{"error", "not JSON"}} : run(command);
      record({{"command", command}, {"reply", reply}});
    });
  }
}

void start_driver() {
  static std::once_flag once;
  std::call_once(once, [] {
    make_tasks_window();
    const std::wstring folder = driver_folder();
    if (folder.empty()) return;
    const nlohmann::json config =
        nlohmann::json::parse(read_file(folder + L"\\config.json"), nullptr, false);
    if (config.is_object()) configure(config);
    std::thread(watch_commands, folder).detach();
  });
}

}  // namespace

void post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(tasks_lock);
    tasks.push_back(std::move(task));
  }
  PostMessageW(tasks_window, kRunTasks, 0, 0);
}

}  // namespace standin

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR /*browser_executable_folder*/,
                                             PCWSTR user_data_folder, IUnknown* /*options*/,
                                             IUnknown* completed_handler) {
  standin::start_driver();
  return standin::create_environment(user_data_folder, completed_handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR /*browser_executable_folder*/,
                                                 LPWSTR* version) {
  standin::start_driver();
  return standin::available_version(version);
}

// Runs one driver command (a JSON text) on the calling thread, the program's, and gives its
// reply as JSON text, valid until the next call.
__declspec(dllexport) const char* QuillmarchStandinCommand(const char* command) {
  static std::string reply;
  standin::start_driver();
  const nlohmann::json parsed = nlohmann::json::parse(command, nullptr, false);
  reply =
      (parsed.is_discarded() ? nlohmann::json{{"error", "not JSON"}} : standin::run(parsed)).dump();
  return reply.c_str();
}

// Everything recorded so far as a JSON array, valid until the next call.
__declspec(dllexport) const char* QuillmarchStandinJournal() {
  static std::string text;
  text = standin::journal_text();
  return text.c_str();
}
}
