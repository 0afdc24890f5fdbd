#pragma once
// `Exports`: the registry of report exports in progress.

namespace quillmarch::export_ {

struct Exports {};

}  // namespace quillmarch::export_
