#pragma once
// Where a report's result folder lies on the desktop and how it is named.

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/platform/folder.hpp"

namespace quillmarch::export_ {

inline constexpr const char* kBaseFolderName = "Quillmarch Studio";
inline constexpr std::size_t kReportNumberMinLength = 12;
inline constexpr std::size_t kReportNumberMaxLength = 48;

// 12 to 48 bytes, each a hexadecimal digit of either case.
bool is_valid_report_number(std::string_view id);

// Display name, " — ", report number; whole characters are dropped from the end of the display
// name (and the rest trimmed again) when the name would be longer than the system's file names
// may be (shell/platform/file_names.hpp: 255 bytes on Linux, 255 UTF-16 units on Windows). Where
// the system reserves the name (Windows: "NUL.txt — …" names a device), "_" follows the
// reserved word: "NUL_.txt — …".
std::string result_folder_name(std::string_view title, std::string_view id);

// Where a result folder lies: the base folder "Quillmarch Studio", open, and the result
// folder's name in it. Everything after is done from the handle by name, so a base folder
// renamed or replaced meanwhile cannot lead elsewhere.
struct ResultPlace {
  shell::Folder base;     // a plain directory, opened without following a link
  std::string base_path;  // the path it was opened by
  std::string name;       // the result folder's name inside it

  std::string path() const { return shell::join_path(base_path, name); }
};

// Whether resolve_result_dir may create the base folder (and the desktop folder above it).
enum class BaseFolder { CreateWhenMissing, MustExist };

// The result folder of report `id` titled `title`. Checks the report number before touching the
// disk. With CreateWhenMissing it creates the base folder with its parents when missing (a file
// in its place fails with the system error text); with MustExist it creates nothing and a
// missing base folder fails with "No such file or directory (os error 2)". A base folder that
// is a link fails with "Папка Quillmarch Studio на рабочем столе должна быть обычной папкой".
// Creates nothing at the result path.
shell::Result<ResultPlace> resolve_result_dir(std::string_view id, std::string_view title,
                                              BaseFolder mode);

}  // namespace quillmarch::export_
