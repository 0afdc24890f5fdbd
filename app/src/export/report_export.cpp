#include "export/report_export.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "export/export_clock.hpp"
#include "export/messages.hpp"
#include "export/path_lookup.hpp"
#include "export/result_dir.hpp"
#include "export/staging.hpp"
#include "export/write_piece.hpp"
#include "export/piece_path.hpp"
#include "shell/process.hpp"
#include "shell/system_error.hpp"

namespace quillmarch::export_ {

shell::Result<bool> begin_report_export(Exports& exports, std::string_view id, std::string_view title) {
  auto result_dir = resolve_result_dir(id, title);
  if (!result_dir) return std::move(result_dir).take_error();

  // Something at the result path: a saved report, or a place taken by something else.
  if (look_following_links(*result_dir)) {
    auto kind = look_without_following(*result_dir);
    if (!kind) return std::move(kind).take_error();
    if (*kind == EntryKind::PlainDirectory) return false;
    return shell::fail(messages::result_place_taken);
  }

  std::lock_guard guard(exports.lock);
  if (exports.pending.find(id) != exports.pending.end())
    return shell::fail(messages::export_already_running);
  auto now = nanoseconds_since_epoch();
  if (!now) return std::move(now).take_error();
  std::string staging_dir = staging_dir_for(*result_dir, id, *now);
  if (mkdir(staging_dir.c_str(), 0777) != 0) return shell::fail(shell::system_error_text(errno));
  exports.pending.emplace(std::string(id), PendingExport{std::move(staging_dir), std::move(*result_dir)});
  return true;
}

shell::Result<void> write_report_piece(Exports& exports, std::string_view id, std::string_view file,
                                       std::span<const std::uint8_t> bytes, bool first) {
  if (bytes.size() > MAX_PIECE_BYTES) return shell::fail(messages::piece_too_large);
  if (auto valid = validate_piece_path(file); !valid) return valid;

  std::lock_guard guard(exports.lock);
  auto entry = exports.pending.find(id);
  if (entry == exports.pending.end()) return shell::fail(messages::export_not_started);
  return write_piece(entry->second.staging_dir, file, bytes, first);
}

shell::Result<void> finish_report_export(Exports& exports, std::string_view id, bool cancel) {
  std::lock_guard guard(exports.lock);
  auto entry = exports.pending.find(id);
  if (entry == exports.pending.end()) return shell::fail(messages::export_not_started);
  const PendingExport& pending = entry->second;
  auto done = cancel ? discard_staging(pending.staging_dir)
                     : commit_staging(pending.staging_dir, pending.result_dir);
  if (!done) return done;
  exports.pending.erase(entry);
  return shell::success();
}

shell::Result<void> open_report_export(std::string_view id, std::string_view title) {
  auto result_dir = resolve_result_dir(id, title);
  if (!result_dir) return std::move(result_dir).take_error();
  auto kind = look_without_following(*result_dir);
  if (!kind) return std::move(kind).take_error();
  if (*kind != EntryKind::PlainDirectory) return shell::fail(messages::result_not_saved);
  return shell::spawn_detached({"xdg-open", *result_dir});
}

}  // namespace quillmarch::export_
