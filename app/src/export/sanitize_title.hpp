#pragma once
// The display name of a result folder, made from the report's title.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmarch::export_ {

inline constexpr std::size_t kTitleMaxChars = 80;
inline constexpr const char* kDefaultDisplayName = "Результат";

// Keeps the first kTitleMaxChars characters; letters and digits of any script, space and
// ( ) - . _ « » stay, every other character becomes one space; spaces and full stops are
// trimmed from both ends. Never empty: "Результат" when nothing is left.
std::string sanitize_title(std::string_view title);

// Removes every space and full stop from both ends; "Результат" when nothing is left.
std::string trim_display_name(std::string_view name);

}  // namespace quillmarch::export_
