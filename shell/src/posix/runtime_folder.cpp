/*
 * Chooses and opens the private folder for the lock and the socket. private_runtime_folder tries
 * up to three places in order, and each must pass the owner and mode checks of
 * open_private_folder. The result carries the open descriptor along with the path, so later files
 * can be opened relative to the folder that was checked.
 */
#include "posix/runtime_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shell/core/system_error.hpp"
#include "shell/posix/folder_flags.hpp"

namespace shell {

RuntimeFolderSources runtime_folder_sources_from_environment() {
  RuntimeFolderSources sources;
  // A variable that is set but empty counts as missing, which lets the code below call front() on
  // each value.
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0')
    sources.xdg_runtime_dir = dir;
  if (const char* dir = std::getenv("XDG_STATE_HOME"); dir != nullptr && *dir != '\0')
    sources.xdg_state_home = dir;
  if (const char* dir = std::getenv("HOME"); dir != nullptr && *dir != '\0') sources.home = dir;
  return sources;
}

Result<RuntimeFolder> open_private_folder(const std::string& path) {
  // Opening first and examining the open folder leaves no gap in which the name could be
  // swapped for a link or another folder.
  UniqueFd fd(::open(path.c_str(), kOpenFolderFlags));
  if (!fd) return fail(path + ": " + system_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(path + ": " + system_error_text(errno));
  if (st.st_uid != ::geteuid()) return fail(path + ": the folder belongs to another user");
  // Mode 0700 passes, since 0700 & 077 is 0; 0750 fails, since it leaves 050.
  if ((st.st_mode & 077) != 0) return fail(path + ": the folder is open to other users");
  return RuntimeFolder{path, std::move(fd)};
}

namespace {

Result<RuntimeFolder> make_private_folder(const std::string& path) {
  // An existing name is no failure yet: open_private_folder decides whether it is a folder of
  // ours.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(path + ": " + system_error_text(errno));
  return open_private_folder(path);
}

// "<state>/<identifier>", with the folders on the way made as the XDG base directory rules
// say (mode 0700); only the last one must be private.
Result<RuntimeFolder> state_folder(const std::string& identifier,
                                   const RuntimeFolderSources& sources) {
  std::string state;
  // A relative path is ignored, as it would depend on the working folder.
  if (sources.xdg_state_home && sources.xdg_state_home->front() == '/') {
    state = *sources.xdg_state_home;
  } else if (sources.home && sources.home->front() == '/') {
    state = *sources.home + "/.local/state";
  } else {
    return fail("no home folder for the state folder");
  }
  // For "/home/u/.local/state" this makes "/home", "/home/u" and "/home/u/.local"; the search
  // starts at 1 to skip the root. Results are ignored because most of these folders usually exist,
  // and a real failure shows when the last folder is made.
  for (std::size_t slash = state.find('/', 1); slash != std::string::npos;
       slash = state.find('/', slash + 1))
    ::mkdir(state.substr(0, slash).c_str(), 0700);
  ::mkdir(state.c_str(), 0700);
  return make_private_folder(state + "/" + identifier);
}

}  // namespace

// Looser than open_private_folder: stat follows a link, and permission bits for other users do not
// matter.
bool usable_session_runtime_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         ::access(path.c_str(), W_OK | X_OK) == 0;
}

Result<RuntimeFolder> private_runtime_folder(const std::string& identifier,
                                             const RuntimeFolderSources& sources) {
  if (sources.xdg_runtime_dir && sources.xdg_runtime_dir->front() == '/') {
    // A failure here is dropped without a word, and the next place is tried.
    auto folder = open_private_folder(*sources.xdg_runtime_dir);
    if (folder) return folder;
  }
  // The user id keeps users apart in the shared folder: "app" for user 1000 gives "/tmp/app-1000".
  auto shared = make_private_folder(sources.shared_tmp + "/" + identifier + "-" +
                                    std::to_string(::geteuid()));
  if (shared) return shared;
  auto state = state_folder(identifier, sources);
  if (state) return state;
  return fail(shared.error() + "; " + state.error());
}

}  // namespace shell
