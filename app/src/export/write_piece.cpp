#include "export/write_piece.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "export/folder_beneath.hpp"
#include "export/messages.hpp"
#include "export/path_lookup.hpp"
#include "export/piece_path.hpp"
#include "shell/core/system_error.hpp"
#include "shell/posix/folder_flags.hpp"
#include "shell/posix/unique_fd.hpp"
#include "shell/posix/write_all.hpp"

namespace quillmarch::export_ {

using shell::UniqueFd;

namespace {

// Opens the folder level `name` inside `parent`, creating it when missing.
shell::Result<UniqueFd> enter_level(int parent, const std::string& name) {
  auto found = look_following_links(parent, name);
  SHELL_RETURN_IF_FAILED(found);
  if (*found == EntryKind::Missing && mkdirat(parent, name.c_str(), 0777) != 0)
    return shell::fail_system(errno);
  auto kind = look_without_following(parent, name);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == EntryKind::Missing) return shell::fail_system(ENOENT);  // removed again meanwhile
  if (*kind != EntryKind::PlainDirectory) return shell::fail(messages::kPathCrossesLink);
  UniqueFd level(openat(parent, name.c_str(), shell::kOpenFolderFlags));
  if (!level.valid()) {
    // Turned into a link or a file between the look and the open.
    if (errno == ELOOP || errno == ENOTDIR) return shell::fail(messages::kPathCrossesLink);
    return shell::fail_system(errno);
  }
  return level;
}

shell::Result<UniqueFd> create_file(int folder, const std::string& name) {
  UniqueFd file(
      openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return shell::fail_system(errno);
  return file;
}

shell::Result<UniqueFd> open_for_append(int folder, const std::string& name) {
  auto kind = look_without_following(folder, name);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == EntryKind::Missing) return shell::fail_system(ENOENT);
  if (*kind != EntryKind::Other) return shell::fail(messages::kFileChanged);
  // O_NONBLOCK: a pipe put in the file's place must not hang the export.
  UniqueFd file(
      openat(folder, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    // Turned into a link or a folder between the look and the open.
    if (errno == ELOOP || errno == EISDIR) return shell::fail(messages::kFileChanged);
    return shell::fail_system(errno);
  }
  return file;
}

// The folder that holds the piece's file: the staging folder itself, or its folder levels
// `levels` ("a/b") below it.
shell::Result<UniqueFd> open_levels(UniqueFd staging, std::string_view levels,
                                    const std::vector<std::string>& parts) {
  if (levels.empty()) return staging;
  if (auto folder = open_folder_beneath(staging.get(), std::string(levels)))
    return std::move(*folder);
  UniqueFd folder = std::move(staging);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto level = enter_level(folder.get(), parts[i]);
    SHELL_RETURN_IF_FAILED(level);
    folder = std::move(*level);
  }
  return folder;
}

}  // namespace

shell::Result<void> write_piece(int base, const std::string& staging_name, std::string_view file,
                                std::span<const std::uint8_t> bytes, bool first) {
  const auto parts = piece_path_parts(file);
  const std::size_t last_slash = file.rfind('/');
  const std::string_view levels =
      last_slash == std::string_view::npos ? std::string_view() : file.substr(0, last_slash);

  UniqueFd staging(openat(base, staging_name.c_str(), shell::kOpenFolderFlags));
  if (!staging.valid()) return shell::fail_system(errno);
  auto opened = open_levels(std::move(staging), levels, parts);
  SHELL_RETURN_IF_FAILED(opened);
  UniqueFd folder = std::move(*opened);

  auto target =
      first ? create_file(folder.get(), parts.back()) : open_for_append(folder.get(), parts.back());
  SHELL_RETURN_IF_FAILED(target);
  folder.reset();

  auto written = shell::write_all(target->get(), bytes);
  // Close errors count too: a write the file system refuses only at close is a failed piece.
  if (close(target->release()) != 0 && errno != EINTR && written) return shell::fail_system(errno);
  return written;
}

}  // namespace quillmarch::export_
