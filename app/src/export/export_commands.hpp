#pragma once
// The report export commands of the module `export` and their shared state `Exports`.

#include <vector>

#include "shell/core/commands.hpp"

namespace quillmarch::export_ {

struct Exports;  // see export/exports.hpp

// begin_report_export, write_report_piece, finish_report_export, open_report_export.
std::vector<shell::CommandDef> commands();

}  // namespace quillmarch::export_
