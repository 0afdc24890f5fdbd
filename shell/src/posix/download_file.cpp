#include "posix/download_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/download_name.hpp"
#include "posix/random_hex.hpp"
#include "shell/core/system_error.hpp"
#include "shell/posix/folder_flags.hpp"
#include "shell/posix/folder_listing.hpp"

namespace shell {

namespace {

constexpr unsigned kMaxNumber = 10000;

UniqueFd open_folder(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Puts `from` of `from_dir` at `to` in `to_dir`; fails with EEXIST rather than replace.
int move_without_replacing(int from_dir, const std::string& from, int to_dir,
                           const std::string& to) {
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: a hard link never replaces either.
  if (::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) != 0) return -1;
  ::unlinkat(from_dir, from.c_str(), 0);
  return 0;
}

constexpr char kPrivatePrefix[] = ".download-";

// "<prefix><pid>-<random>": the process that made it. Without random bytes a collision is
// only likelier: mkdirat still never reuses a folder.
std::string private_folder_name() {
  return kPrivatePrefix + std::to_string(::getpid()) + "-" + random_hex(6).value_or("000000000000");
}

// Removes the private folders of processes that have ended, when empty: the engine removes
// its file on a cancel only after a closing program has gone, too late for it to remove the
// folder. A folder with anything in it stays.
void sweep_private_folders(int folder_fd) {
  Result<FolderListing> listing = list_folder(folder_fd);
  if (!listing) return;
  const std::string_view prefix = kPrivatePrefix;
  while (const dirent* entry = ::readdir(listing->get())) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const long pid = std::strtol(entry->d_name + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(folder_fd, entry->d_name, AT_REMOVEDIR);
  }
}

// Removes the files of a folder (only the engine writes into a private folder).
void remove_files_in(int folder_fd) {
  Result<FolderListing> listing = list_folder(folder_fd);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing->get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") ::unlinkat(folder_fd, entry->d_name, 0);
  }
}

}  // namespace

Result<DownloadFile> DownloadFile::begin(const std::string& folder, const std::string& name) {
  DownloadFile file;
  file.folder_ = folder;
  file.name_ = name;
  file.folder_fd_ = open_folder(folder);
  if (!file.folder_fd_ && errno == ENOENT) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
      return fail(folder + ": " + system_error_text(errno));
    file.folder_fd_ = open_folder(folder);
  }
  if (!file.folder_fd_) return fail(folder + ": " + system_error_text(errno));

  sweep_private_folders(file.folder_fd_.get());
  for (int attempt = 0;; ++attempt) {
    std::string candidate = private_folder_name();
    if (::mkdirat(file.folder_fd_.get(), candidate.c_str(), 0700) == 0) {
      file.private_name_ = std::move(candidate);
      break;
    }
    if (errno != EEXIST || attempt >= 100) return fail(folder + ": " + system_error_text(errno));
  }
  file.private_fd_.reset(
      ::openat(file.folder_fd_.get(), file.private_name_.c_str(), kOpenFolderFlags));
  if (!file.private_fd_) {
    const int error = errno;
    ::unlinkat(file.folder_fd_.get(), file.private_name_.c_str(), AT_REMOVEDIR);
    file.private_name_.clear();
    return fail(folder + ": " + system_error_text(error));
  }
  return file;
}

DownloadFile::~DownloadFile() { discard(); }

std::string DownloadFile::partial_path() const {
  std::string path = folder_;
  if (path.empty() || path.back() != '/') path += '/';
  return path + private_name_ + "/" + name_;
}

Result<std::string> DownloadFile::finish() {
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    const std::string candidate = numbered_name(name_, n);
    if (move_without_replacing(private_fd_.get(), name_, folder_fd_.get(), candidate) == 0) {
      discard();
      return candidate;
    }
    if (errno != EEXIST) return fail(folder_ + "/" + candidate + ": " + system_error_text(errno));
  }
  return fail(folder_ + ": no free name for " + name_);
}

void DownloadFile::discard() {
  if (private_name_.empty() || !folder_fd_) return;
  // The engine, still under way, may make its file at any moment until the folder is gone
  // (then it cannot): empty the folder and remove it, a few times over if need be.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (private_fd_) remove_files_in(private_fd_.get());
    if (::unlinkat(folder_fd_.get(), private_name_.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
      private_fd_.reset();
      private_name_.clear();
      return;
    }
    if (errno != ENOTEMPTY && errno != EEXIST) return;
  }
}

}  // namespace shell
