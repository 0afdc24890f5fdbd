#include "export/staging.hpp"

#include "export/messages.hpp"

namespace quillmarch::export_ {

std::string staging_name_for(std::string_view id, Nanoseconds nanos) {
  return kStagingPrefix + std::string(id) + "-" + to_decimal(nanos);
}

shell::Result<void> commit_staging(const shell::Folder& base, const std::string& staging_name,
                                   const std::string& result_name) {
  auto there = shell::examine(base, result_name, shell::Follow::Yes);
  SHELL_RETURN_IF_FAILED(there);
  if (*there != shell::EntryKind::Missing) return shell::fail(messages::kResultPlaceTaken);
  // A plain rename would silently replace an empty folder that appeared at the result name.
  return shell::rename_never_replacing(base, staging_name, result_name);
}

shell::Result<void> discard_staging(const shell::Folder& base, const std::string& staging_name) {
  return shell::remove_tree(base, staging_name);
}

}  // namespace quillmarch::export_
