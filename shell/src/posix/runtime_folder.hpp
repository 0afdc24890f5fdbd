#pragma once
// The private per-user folder that holds the single-instance lock and hand-off socket.

#include <optional>
#include <string>

#include "shell/core/result.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

struct RuntimeFolder {
  std::string path;
  UniqueFd fd;  // the folder itself, opened without following a link
};

// Where the folder may be: the session's runtime folder when the environment names one,
// otherwise a folder of our own below the shared temporary folder, otherwise (when someone
// else took that name first) a folder of our own in the user's state folder.
struct RuntimeFolderSources {
  std::optional<std::string> xdg_runtime_dir;
  std::string shared_tmp = "/tmp";
  std::optional<std::string> xdg_state_home;
  std::optional<std::string> home;
};

RuntimeFolderSources runtime_folder_sources_from_environment();

// Opens `path` when it is a real folder (not a link) owned by this user that no one else may
// enter (no group or other permission bits); fails otherwise.
Result<RuntimeFolder> open_private_folder(const std::string& path);

// The first of these that is private: $XDG_RUNTIME_DIR when it is set and absolute;
// "<shared_tmp>/<identifier>-<uid>", created with mode 0700 when missing; and
// "<state>/<identifier>", created with mode 0700 (and the missing folders above it too),
// where <state> is $XDG_STATE_HOME when absolute, else "<home>/.local/state". Another local
// user can plant a folder or a link at the name in the shared folder, never in the user's
// own home. When none is safe to use, fails with the reasons of the last two:
// "<shared folder's reason>; <state folder's reason>".
Result<RuntimeFolder> private_runtime_folder(const std::string& identifier,
                                             const RuntimeFolderSources& sources);

// Whether `path` is a folder of this user's (a link to one included) that the user may write
// and enter: one the web engine can use as the session's runtime folder.
bool usable_session_runtime_folder(const std::string& path);

}  // namespace shell
