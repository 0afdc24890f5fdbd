#include "export/export_commands.hpp"

namespace quillmarch::export_ {

std::vector<shell::CommandDef> commands() { return {}; }

}  // namespace quillmarch::export_
