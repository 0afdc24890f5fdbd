/*
 * Adapts the report export operations to the shell's commands: a handler takes its arguments from
 * the call by name, runs the operation and turns the outcome into JSON or a failure. Handlers that
 * work on a pending export go through with_exports, which fetches the shared registry first.
 * Operations that yield no value answer with JSON null, while beginning an export answers with a
 * boolean.
 */
#include "export/export_commands.hpp"

#include "export/exports.hpp"
#include "export/report_export.hpp"

namespace quillmarch::export_ {

namespace {

using shell::ArgType;
using shell::CommandCall;
using Answer = shell::Result<nlohmann::json>;

// Turns an operation without a value into the command's answer: null, or the failure text.
Answer null_or_error(shell::Result<void> done) {
  SHELL_RETURN_IF_FAILED(done);
  return nlohmann::json(nullptr);
}

// Runs `operation` on the registered registry.
template <class Operation>
Answer with_exports(const CommandCall& call, Operation operation) {
  auto exports = call.state.get<Exports>();
  if (!exports) return shell::fail("report export state is not registered");
  return operation(*exports);
}

Answer begin_command(const CommandCall& call) {
  return with_exports(call, [&](Exports& exports) -> Answer {
    auto opened = begin_report_export(exports, call.args.string("id"), call.args.string("title"));
    SHELL_RETURN_IF_FAILED(opened);
    // false is a successful answer too: the result folder was already there and this call recorded
    // no export, so there is nothing to write or finish on its account.
    return nlohmann::json(*opened);
  });
}

Answer write_command(const CommandCall& call) {
  return with_exports(call, [&](Exports& exports) {
    return null_or_error(write_report_piece(exports, call.args.string("id"),
                                            call.args.string("file"), call.args.bytes("bytes"),
                                            call.args.boolean("first")));
  });
}

Answer finish_command(const CommandCall& call) {
  return with_exports(call, [&](Exports& exports) {
    return null_or_error(
        finish_report_export(exports, call.args.string("id"), call.args.boolean("cancel")));
  });
}

// Needs no registry, so a saved report can be opened with no export pending.
Answer open_command(const CommandCall& call) {
  return null_or_error(open_report_export(call.args.string("id"), call.args.string("title")));
}

}  // namespace

// The argument names here must match the strings the handlers ask for, as "cancel" does in
// finish_command; rename both together.
std::vector<shell::CommandDef> commands() {
  return {
      {"begin_report_export", {{"id", ArgType::String}, {"title", ArgType::String}}, begin_command},
      {"write_report_piece",
       {{"id", ArgType::String},
        {"file", ArgType::String},
        {"bytes", ArgType::Bytes},
        {"first", ArgType::Boolean}},
       write_command},
      {"finish_report_export",
       {{"id", ArgType::String}, {"cancel", ArgType::Boolean}},
       finish_command},
      {"open_report_export", {{"id", ArgType::String}, {"title", ArgType::String}}, open_command},
  };
}

}  // namespace quillmarch::export_
