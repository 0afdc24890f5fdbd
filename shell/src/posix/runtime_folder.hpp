#pragma once
// The private per-user folder that holds the single-instance lock and hand-off socket.

#include <optional>
#include <string>

#include "shell/unique_fd.hpp"
#include "shell/result.hpp"

namespace shell {

struct RuntimeFolder {
  std::string path;
  UniqueFd fd;  // the folder itself, opened without following a link
};

// Where the folder may be: the session's runtime folder when the environment names one,
// otherwise a folder of our own below the shared temporary folder.
struct RuntimeFolderSources {
  std::optional<std::string> xdg_runtime_dir;
  std::string shared_tmp = "/tmp";
};

RuntimeFolderSources runtime_folder_sources_from_environment();

// Opens `path` when it is a real folder (not a link) owned by this user that no one else may
// enter (no group or other permission bits); fails otherwise.
Result<RuntimeFolder> open_private_folder(const std::string& path);

// $XDG_RUNTIME_DIR when it is set, absolute and private; otherwise
// "<shared_tmp>/<identifier>-<uid>", created with mode 0700 when missing. Fails when neither
// is safe to use (for example when someone else made that folder first, or it is a link).
Result<RuntimeFolder> private_runtime_folder(const std::string& identifier,
                                             const RuntimeFolderSources& sources);

}  // namespace shell
