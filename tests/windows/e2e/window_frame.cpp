// A helper of the Windows end-to-end tests, run in the same Wine session as the program: the
// frame of the one visible top-level window titled with the first argument, as the system has
// it, after setting its outer size to the next two arguments when they are given (as
// SetWindowPos from another program, which the window's own limits may change):
//   <left> <top> <right> <bottom> <inner width> <inner height> <foreground: 1 or 0>
// the rectangle is the outer one in screen coordinates. Ends with 0; 1 when no such window is
// found, or more than one; 2 when the size was refused; 64 for other arguments.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring title;
  HWND found = nullptr;
  int count = 0;
};

BOOL CALLBACK visit_top_level(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (IsWindowVisible(window) && search->title == title) {
    search->found = window;
    ++search->count;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 4) return 64;
  Search search{argv[1]};
  EnumWindows(visit_top_level, reinterpret_cast<LPARAM>(&search));
  if (search.count != 1) return 1;
  HWND window = search.found;
  if (argc == 4 &&
      !SetWindowPos(window, nullptr, 0, 0, std::wcstol(argv[2], nullptr, 10),
                    std::wcstol(argv[3], nullptr, 10), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return 2;
  RECT outer{}, inner{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &inner);
  const std::string line = std::to_string(outer.left) + " " + std::to_string(outer.top) + " " +
                           std::to_string(outer.right) + " " + std::to_string(outer.bottom) + " " +
                           std::to_string(inner.right - inner.left) + " " +
                           std::to_string(inner.bottom - inner.top) + " " +
                           (GetForegroundWindow() == window ? "1" : "0") + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
  return 0;
}
