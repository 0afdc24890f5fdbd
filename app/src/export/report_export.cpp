/*
 * Carries an export from begin through its pieces to finish, with the registry keeping the state
 * between calls. Begin resolves the place on the desktop, creates a staging folder there and
 * records both under the report number. Writing and finishing look up that record and work from
 * its open base folder, so they need no title. Opening a saved report uses no registry: it
 * resolves the place again from number and title, so the title must lead to the same folder name
 * as at begin.
 */
#include "export/report_export.hpp"

#include <cerrno>

#include "export/export_clock.hpp"
#include "export/messages.hpp"
#include "export/piece_path.hpp"
#include "export/result_dir.hpp"
#include "export/staging.hpp"
#include "export/write_piece.hpp"
#include "shell/core/system_error.hpp"
#include "shell/platform/external_programs.hpp"
#include "shell/platform/folder.hpp"

namespace quillmarch::export_ {

shell::Result<bool> begin_report_export(Exports& exports, std::string_view id,
                                        std::string_view title) {
  auto place = resolve_result_dir(id, title, BaseFolder::CreateWhenMissing);
  SHELL_RETURN_IF_FAILED(place);

  // Anything at the result name but nothing at all, a link whose target is missing included,
  // is a saved report or a place taken: a commit could never rename onto it.
  auto there = shell::examine(place->base, place->name, shell::Follow::No);
  SHELL_RETURN_IF_FAILED(there);
  if (*there == shell::EntryKind::PlainDirectory) return false;
  if (*there != shell::EntryKind::Missing) return shell::fail(messages::kResultPlaceTaken);

  // Held from the lookup to the insertion, so two calls for the same number cannot both pass the
  // check and create staging folders.
  std::lock_guard guard(exports.lock);
  if (exports.pending.find(id) != exports.pending.end())
    return shell::fail(messages::kExportAlreadyRunning);
  auto now = nanoseconds_since_epoch();
  SHELL_RETURN_IF_FAILED(now);
  std::string staging_name = staging_name_for(id, *now);
  // The record is added only after the folder exists, so a failure here leaves nothing pending and
  // begin can be called again.
  if (auto made = shell::create_folder_at(place->base, staging_name); !made)
    return std::move(made).take_error();
  exports.pending.emplace(
      std::string(id),
      PendingExport{std::move(place->base), std::move(staging_name), std::move(place->name)});
  return true;
}

shell::Result<void> write_report_piece(Exports& exports, std::string_view id, std::string_view file,
                                       std::span<const std::uint8_t> bytes, bool first) {
  // Size and path are checked before the lock is taken, so a refused piece never waits for another
  // one being written.
  if (bytes.size() > kMaxPieceBytes) return shell::fail(messages::kPieceTooLarge);
  if (auto valid = validate_piece_path(file); !valid) return valid;

  std::lock_guard guard(exports.lock);
  auto entry = exports.pending.find(id);
  if (entry == exports.pending.end()) return shell::fail(messages::kExportNotStarted);
  const PendingExport& pending = entry->second;
  return write_piece(pending.base, pending.staging_name, file, bytes, first);
}

shell::Result<void> finish_report_export(Exports& exports, std::string_view id, bool cancel) {
  std::lock_guard guard(exports.lock);
  auto entry = exports.pending.find(id);
  if (entry == exports.pending.end()) return shell::fail(messages::kExportNotStarted);
  const PendingExport& pending = entry->second;
  auto done = cancel ? discard_staging(pending.base, pending.staging_name)
                     : commit_staging(pending.base, pending.staging_name, pending.result_name);
  // A failed commit or discard keeps the record: when the result name is taken, the caller can
  // still cancel or try again.
  if (!done) return done;
  // `pending` refers into this entry and must not be used after the erase.
  exports.pending.erase(entry);
  return shell::success();
}

shell::Result<void> open_report_export(std::string_view id, std::string_view title) {
  auto place = resolve_result_dir(id, title, BaseFolder::MustExist);
  SHELL_RETURN_IF_FAILED(place);
  // The entry itself is examined, so a link to a folder is refused below as not saved.
  auto kind = shell::examine(place->base, place->name, shell::Follow::No);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == shell::EntryKind::Missing) return shell::fail_system(ENOENT);
  if (*kind != shell::EntryKind::PlainDirectory) return shell::fail(messages::kResultNotSaved);
  return shell::show_in_file_manager(place->path());
}

}  // namespace quillmarch::export_
