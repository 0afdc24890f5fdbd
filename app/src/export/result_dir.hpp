#pragma once
// Where a report's result folder lies on the desktop and how it is named.

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace quillmarch::export_ {

inline constexpr const char* BASE_FOLDER_NAME = "Quillmarch Studio";
inline constexpr std::size_t REPORT_NUMBER_MIN_LENGTH = 12;
inline constexpr std::size_t REPORT_NUMBER_MAX_LENGTH = 48;
// Longest name of one folder entry, in bytes, on the file systems we write to.
inline constexpr std::size_t NAME_MAX_BYTES = 255;

// 12 to 48 bytes, each a hexadecimal digit of either case.
bool is_valid_report_number(std::string_view id);

// Display name, " — ", report number; whole characters are dropped from the end of the display
// name (and the rest trimmed again) when the name would not fit in NAME_MAX_BYTES.
std::string result_folder_name(std::string_view title, std::string_view id);

// Creates `path` together with every missing parent. An existing directory, also one reached
// through a link, is success. Fails with the system error text.
shell::Result<void> create_folder_all(const std::string& path);

// The full path of the result folder of report `id` titled `title`. Checks the report number
// before touching the disk, then creates the base folder "Quillmarch Studio" on the desktop when
// it is missing and refuses one that is a link. Creates nothing at the result path.
shell::Result<std::string> resolve_result_dir(std::string_view id, std::string_view title);

}  // namespace quillmarch::export_
