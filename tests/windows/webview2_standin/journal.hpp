#pragma once
// What the program did to the stand-in runtime, one JSON object for each call or fired event,
// in order; kept in memory and, when QUILLMARCH_WEBVIEW2_STANDIN names a folder, appended as a
// line to journal.jsonl there as it happens.

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

namespace standin {

void record(nlohmann::json entry);
// Everything recorded so far, as a JSON array.
std::string journal_text();

// The folder QUILLMARCH_WEBVIEW2_STANDIN names, empty when unset.
std::wstring driver_folder();

std::string utf8(const wchar_t* text);
std::wstring utf16(const std::string& text);
// A copy the caller frees with CoTaskMemFree, as the runtime's getters give strings.
LPWSTR co_task_copy(const std::wstring& text);

}  // namespace standin
