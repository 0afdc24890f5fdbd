#include "export/write_piece.hpp"

#include <cerrno>
#include <vector>

#include "export/messages.hpp"
#include "export/piece_path.hpp"
#include "shell/core/system_error.hpp"
#include "shell/platform/writable_file.hpp"

namespace quillmarch::export_ {

using shell::EntryKind;
using shell::Folder;
using shell::Follow;

namespace {

// Opens the folder level `name` inside `parent`, creating it when missing.
shell::Result<Folder> enter_level(const Folder& parent, const std::string& name) {
  auto found = shell::examine(parent, name, Follow::Yes);
  SHELL_RETURN_IF_FAILED(found);
  if (*found == EntryKind::Missing)
    if (auto made = shell::create_folder_at(parent, name); !made)
      return std::move(made).take_error();
  auto kind = shell::examine(parent, name, Follow::No);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == EntryKind::Missing) return shell::fail_system(ENOENT);  // removed again meanwhile
  if (*kind != EntryKind::PlainDirectory) return shell::fail(messages::kPathCrossesLink);
  auto level = shell::open_folder_at(parent, name);
  if (!level) {
    // Turned into a link or a file between the look and the open.
    if (level.system_error() == ELOOP || level.system_error() == ENOTDIR)
      return shell::fail(messages::kPathCrossesLink);
    return std::move(level).take_error();
  }
  return level;
}

shell::Result<shell::WritableFile> open_for_append(const Folder& folder, const std::string& name) {
  auto kind = shell::examine(folder, name, Follow::No);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == EntryKind::Missing) return shell::fail_system(ENOENT);
  if (*kind != EntryKind::Other) return shell::fail(messages::kFileChanged);
  auto file = shell::open_file_for_append(folder, name);
  if (!file) {
    // Turned into a link or a folder between the look and the open.
    if (file.system_error() == ELOOP || file.system_error() == EISDIR)
      return shell::fail(messages::kFileChanged);
    return std::move(file).take_error();
  }
  return file;
}

// The folder that holds the piece's file: the staging folder itself, or its folder levels
// `levels` ("a/b") below it.
shell::Result<Folder> open_levels(Folder staging, std::string_view levels,
                                  const std::vector<std::string>& parts) {
  if (levels.empty()) return staging;
  if (auto folder = shell::open_folder_beneath(staging, std::string(levels)))
    return std::move(*folder);
  Folder folder = std::move(staging);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto level = enter_level(folder, parts[i]);
    SHELL_RETURN_IF_FAILED(level);
    folder = std::move(*level);
  }
  return folder;
}

}  // namespace

shell::Result<void> write_piece(const Folder& base, const std::string& staging_name,
                                std::string_view file, std::span<const std::uint8_t> bytes,
                                bool first) {
  const auto parts = piece_path_parts(file);
  const std::size_t last_slash = file.rfind('/');
  const std::string_view levels =
      last_slash == std::string_view::npos ? std::string_view() : file.substr(0, last_slash);

  auto staging = shell::open_folder_at(base, staging_name);
  SHELL_RETURN_IF_FAILED(staging);
  auto opened = open_levels(std::move(*staging), levels, parts);
  SHELL_RETURN_IF_FAILED(opened);
  Folder folder = std::move(*opened);

  auto target = first ? shell::create_file_exclusively(folder, parts.back())
                      : open_for_append(folder, parts.back());
  SHELL_RETURN_IF_FAILED(target);
  folder = Folder();

  auto written = shell::write_all(*target, bytes);
  // Close errors count too: a write the file system refuses only at close is a failed piece.
  auto closed = shell::close_file(*target);
  if (!closed && written) return closed;
  return written;
}

}  // namespace quillmarch::export_
