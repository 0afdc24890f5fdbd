/*
 * Measures a name in UTF-16 units, so a character beyond U+FFFF counts as two, and recognises
 * Windows' reserved names.
 */
#include "shell/platform/file_names.hpp"

#include "shell/core/windows_file_name.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

std::size_t file_name_length(std::string_view name) { return win32::to_utf16(name).size(); }

bool is_reserved_file_name(std::string_view name) { return is_windows_reserved_name(name); }

}  // namespace shell
