#pragma once
// Writing one piece of a report file inside the staging folder.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace quillmarch::export_ {

inline constexpr std::size_t MAX_PIECE_BYTES = 262144;

// Writes `bytes` to the file `file` (valid for validate_piece_path) below `staging_dir`: the
// first piece creates the file and fails when any entry of that name exists; a later piece
// appends to the existing file and never creates one. Folder levels of `file` are created when
// missing. The walk goes from descriptor to descriptor and never through a link, so no byte
// lands outside the staging folder even when the disk changes meanwhile. The file is open only
// for this call. Bytes written before a failure stay.
shell::Result<void> write_piece(const std::string& staging_dir, std::string_view file,
                                std::span<const std::uint8_t> bytes, bool first);

}  // namespace quillmarch::export_
