// A helper of the Windows end-to-end tests, run in the same Wine session as the program:
// prints, for each visible top-level window titled with the first argument, one line for the
// window and one for each of its child windows, as the system itself has them:
//   <depth> <class name> <left> <top> <right> <bottom> <text>
// depth 0 is the top-level window, 1 its children; the rectangle is in screen coordinates;
// the text is UTF-8 with line ends written as \n. Ends with the number of windows found.

#include <windows.h>

#include <string>

#include "shell/win32/utf16.hpp"

namespace {

void print(int depth, HWND window) {
  wchar_t class_name[256] = {};
  GetClassNameW(window, class_name, 256);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  RECT box{};
  GetWindowRect(window, &box);
  std::string line = std::to_string(depth) + " " + shell::win32::to_utf8(class_name) + " " +
                     std::to_string(box.left) + " " + std::to_string(box.top) + " " +
                     std::to_string(box.right) + " " + std::to_string(box.bottom) + " ";
  for (char c : shell::win32::to_utf8(text)) {
    if (c == '\n') line += "\\n";
    else if (c != '\r') line += c;
  }
  line += "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

BOOL CALLBACK print_child(HWND window, LPARAM) {
  print(1, window);
  return TRUE;
}

struct Search {
  std::wstring title;
  int found = 0;
};

BOOL CALLBACK visit_top_level(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (!IsWindowVisible(window) || search->title != title) return TRUE;
  ++search->found;
  print(0, window);
  EnumChildWindows(window, print_child, 0);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 64;
  Search search{argv[1]};
  EnumWindows(visit_top_level, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
