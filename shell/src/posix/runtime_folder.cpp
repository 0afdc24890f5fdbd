#include "posix/runtime_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shell/system_error.hpp"

namespace shell {

RuntimeFolderSources runtime_folder_sources_from_environment() {
  RuntimeFolderSources sources;
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0')
    sources.xdg_runtime_dir = dir;
  return sources;
}

Result<RuntimeFolder> open_private_folder(const std::string& path) {
  // Opening first and examining the open folder leaves no gap in which the name could be
  // swapped for a link or another folder.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail_system(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_system(errno, path);
  if (st.st_uid != ::geteuid()) return fail(path + ": the folder belongs to another user");
  if ((st.st_mode & 077) != 0) return fail(path + ": the folder is open to other users");
  return RuntimeFolder{path, std::move(fd)};
}

Result<RuntimeFolder> private_runtime_folder(const std::string& identifier,
                                             const RuntimeFolderSources& sources) {
  if (sources.xdg_runtime_dir && sources.xdg_runtime_dir->front() == '/') {
    auto folder = open_private_folder(*sources.xdg_runtime_dir);
    if (folder) return folder;
  }
  const std::string path =
      sources.shared_tmp + "/" + identifier + "-" + std::to_string(::geteuid());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return fail_system(errno, path);
  return open_private_folder(path);
}

}  // namespace shell
