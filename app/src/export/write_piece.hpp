#pragma once
// Writing one piece of a report file inside the staging folder.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/core/result.hpp"
#include "shell/platform/folder.hpp"

namespace quillmarch::export_ {

inline constexpr std::size_t kMaxPieceBytes = 262144;

// Writes `bytes` to the file `file` (valid for validate_piece_path) below the staging folder
// `staging_name` inside the folder open as `base` (the staging folder itself is opened without
// following a link; a missing one fails with the system error text). The
// first piece creates the file and fails when any entry of that name exists; a later piece
// appends to the existing file and never creates one. Folder levels of `file` are created when
// missing; one that is a link or not a folder fails with "Путь к файлу пересекает ссылку или
// другой файл", and a later piece whose file became a folder or a link fails with "Файл
// результата изменился во время сохранения". The levels are opened in one step where the system
// refuses links itself (Linux: openat2), else walked from handle to handle, never through a link
// (on Windows: never through any reparse point): no byte lands outside the staging folder even
// when the disk changes meanwhile. The file
// is open only for this call. Bytes written before a failure stay.
shell::Result<void> write_piece(const shell::Folder& base, const std::string& staging_name,
                                std::string_view file, std::span<const std::uint8_t> bytes,
                                bool first);

}  // namespace quillmarch::export_
