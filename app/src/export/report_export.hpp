#pragma once
// The four report export commands, as operations on the registry.

#include <cstdint>
#include <span>
#include <string_view>

#include "export/exports.hpp"
#include "shell/core/result.hpp"

namespace quillmarch::export_ {

// Opens an export: true when a staging folder was created and recorded, false when the result
// folder already exists as a plain directory (saved earlier; nothing is recorded). Any other
// entry at the result path, a link whose target is missing included, fails with "Место для
// результата уже занято". Creates the base folder when missing.
shell::Result<bool> begin_report_export(Exports& exports, std::string_view id,
                                        std::string_view title);

// Writes the next piece of `file` into the pending export of `id`.
shell::Result<void> write_report_piece(Exports& exports, std::string_view id, std::string_view file,
                                       std::span<const std::uint8_t> bytes, bool first);

// Commits (the staging folder takes the result folder's name) or cancels (the staging folder is
// removed) the pending export of `id`; it is forgotten only when that succeeded.
shell::Result<void> finish_report_export(Exports& exports, std::string_view id, bool cancel);

// Shows a saved result folder in the file manager (shell::show_in_file_manager), not waited for.
// Creates nothing: without a base folder or a result folder it fails with "No such file or
// directory (os error 2)"; with anything but a plain directory at the result path, with "Папка
// результата ещё не сохранена".
shell::Result<void> open_report_export(std::string_view id, std::string_view title);

}  // namespace quillmarch::export_
