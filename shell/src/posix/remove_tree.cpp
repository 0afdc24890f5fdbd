#include "shell/platform/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "shell/core/system_error.hpp"
#include "shell/posix/folder_flags.hpp"
#include "shell/posix/folder_listing.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

namespace {

struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

// One folder on the way down: its name in its parent, its identity, and the subfolders still
// to be emptied and removed.
struct Level {
  std::string name;
  FolderId id;
  std::vector<std::string> subfolders;
};

Result<FolderId> identify(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return fail_system(errno);
  return FolderId{st.st_dev, st.st_ino};
}

// Removes every entry of the open folder that is not a folder (links included, as entries)
// and gives the names of its subfolders.
Result<std::vector<std::string>> remove_entries_but_folders(int folder) {
  Result<FolderListing> listing = list_folder(folder);
  SHELL_RETURN_IF_FAILED(listing);
  std::vector<std::string> subfolders;
  int failure = 0;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(listing->get());
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        failure = errno;
        break;
      }
      is_folder = S_ISDIR(st.st_mode);
    }
    if (is_folder) {
      subfolders.emplace_back(name);
    } else if (unlinkat(folder, name, 0) != 0) {
      if (errno == ENOENT) continue;
      if (errno == EISDIR) {  // replaced by a folder meanwhile
        subfolders.emplace_back(name);
        continue;
      }
      failure = errno;
      break;
    }
  }
  if (failure != 0) return fail_system(failure);
  return subfolders;
}

}  // namespace

Result<void> remove_tree(const Folder& folder, const std::string& name) {
  const int dirfd = folder.native();
  UniqueFd current(openat(dirfd, name.c_str(), kOpenFolderFlags));
  if (!current.valid()) {
    int error = errno;
    if (error != ELOOP && error != ENOTDIR) return fail_system(error);
    if (unlinkat(dirfd, name.c_str(), 0) != 0) return fail_system(errno);
    return success();
  }

  std::vector<Level> levels;
  {
    auto id = identify(current.get());
    SHELL_RETURN_IF_FAILED(id);
    auto subfolders = remove_entries_but_folders(current.get());
    SHELL_RETURN_IF_FAILED(subfolders);
    levels.push_back(Level{name, *id, std::move(*subfolders)});
  }

  while (levels.size() > 1 || !levels.back().subfolders.empty()) {
    Level& level = levels.back();
    if (!level.subfolders.empty()) {
      std::string child_name = std::move(level.subfolders.back());
      level.subfolders.pop_back();
      UniqueFd child(openat(current.get(), child_name.c_str(), kOpenFolderFlags));
      if (!child.valid()) {
        int error = errno;
        if (error == ENOENT) continue;
        if (error != ELOOP && error != ENOTDIR) return fail_system(error);
        // Replaced by a link or a file since the folder was read: remove the entry itself.
        if (unlinkat(current.get(), child_name.c_str(), 0) != 0 && errno != ENOENT)
          return fail_system(errno);
        continue;
      }
      auto id = identify(child.get());
      SHELL_RETURN_IF_FAILED(id);
      auto subfolders = remove_entries_but_folders(child.get());
      SHELL_RETURN_IF_FAILED(subfolders);
      levels.push_back(Level{std::move(child_name), *id, std::move(*subfolders)});
      current = std::move(child);
      continue;
    }

    // This folder is empty: climb to its parent and remove it there. The parent reached through
    // ".." must be the very folder we came down from; if the folder was moved elsewhere meanwhile,
    // stop rather than work in a place outside the tree.
    UniqueFd parent(openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) return fail_system(errno);
    auto parent_id = identify(parent.get());
    SHELL_RETURN_IF_FAILED(parent_id);
    if (!(*parent_id == levels[levels.size() - 2].id)) return fail_system(ENOENT);
    current = std::move(parent);
    if (unlinkat(current.get(), level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      return fail_system(errno);
    levels.pop_back();
  }

  current.reset();
  if (unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) return fail_system(errno);
  return success();
}

}  // namespace shell
