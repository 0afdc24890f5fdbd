#include "journal.hpp"

#include <cstdio>
#include <vector>

namespace standin {
namespace {

std::vector<nlohmann::json>& entries() {
  static std::vector<nlohmann::json> all;
  return all;
}

}  // namespace

void record(nlohmann::json entry) {
  const std::wstring folder = driver_folder();
  if (!folder.empty()) {
    if (FILE* file = _wfopen((folder + L"\\journal.jsonl").c_str(), L"ab")) {
      const std::string line = entry.dump() + "\n";
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  entries().push_back(std::move(entry));
}

std::string journal_text() { return nlohmann::json(entries()).dump(); }

std::wstring driver_folder() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"QUILLMARCH_WEBVIEW2_STANDIN", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::string utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring utf16(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

LPWSTR co_task_copy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

}  // namespace standin
