/*
 * Reads and replaces the permission file relative to a descriptor of its folder, so that the steps
 * of one call stay in the same folder even if its path is renamed meanwhile.
 */
#include "posix/permission_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shell/core/system_error.hpp"
#include "shell/posix/read_file.hpp"
#include "shell/posix/unique_fd.hpp"
#include "shell/posix/write_all.hpp"

namespace shell {

namespace {

constexpr const char* kFile = "permissions.json";
constexpr const char* kTemporary = "permissions.json.new";
constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

UniqueFd open_folder(const std::string& folder) {
  return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

std::string read_permission_file(const std::string& data_folder) {
  UniqueFd folder = open_folder(data_folder);
  if (!folder) return {};
  // One byte past the bound tells a file that is too large from one that just fits.
  std::optional<std::string> text = read_whole_file_at(folder.get(), kFile, kMaxBytes + 1);
  // A file of 1048576 bytes passes; one of 1048577 or more reads as 1048577 and counts as no
  // answers.
  if (!text || text->size() > kMaxBytes) return {};
  return std::move(*text);
}

Result<void> write_permission_file(const std::string& data_folder, std::string_view text) {
  UniqueFd folder = open_folder(data_folder);
  if (!folder) return fail_system(errno, data_folder);
  const std::string place = data_folder + "/" + kFile;
  ::unlinkat(folder.get(), kTemporary, 0);  // left by a crash
  // O_EXCL makes this fail if the name has appeared again since the removal above, so two writers
  // never share one temporary file.
  UniqueFd file(::openat(folder.get(), kTemporary,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return fail_system(errno, place);
  Result<void> written = write_all(file.get(), text);
  // The content must be on the disk before the rename, or a crash could leave the final name on an
  // incomplete file. Each step runs only while written is still a success, which keeps the first
  // error.
  if (written && ::fsync(file.get()) != 0) written = fail_system(errno);
  // release() gives up ownership first, so that the descriptor is not closed twice. EINTR counts
  // as closed.
  if (written && ::close(file.release()) != 0 && errno != EINTR) written = fail_system(errno);
  if (written && ::renameat(folder.get(), kTemporary, folder.get(), kFile) != 0)
    written = fail_system(errno);
  if (!written) {
    ::unlinkat(folder.get(), kTemporary, 0);
    return Error{place + ": " + written.error(), written.system_error()};
  }
  ::fsync(folder.get());  // the rename itself reaches the disk
  return success();
}

}  // namespace shell
