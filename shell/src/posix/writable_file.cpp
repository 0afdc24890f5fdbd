#include "shell/platform/writable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shell/core/system_error.hpp"
#include "shell/posix/write_all.hpp"

namespace shell {

namespace {

Result<WritableFile> opened(int fd) {
  if (fd < 0) return fail_system(errno);
  return WritableFile(OwnedHandle(fd));
}

}  // namespace

Result<WritableFile> create_file_exclusively(const Folder& folder, const std::string& name) {
  return opened(openat(folder.native(), name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

Result<WritableFile> open_file_for_append(const Folder& folder, const std::string& name) {
  // O_NONBLOCK: a pipe put in the file's place must not hang the caller.
  return opened(openat(folder.native(), name.c_str(),
                       O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

Result<void> write_all(const WritableFile& file, std::span<const std::uint8_t> bytes) {
  return write_all(file.native(), bytes);
}

Result<void> close_file(WritableFile& file) {
  // close() releases the descriptor even when it reports EINTR: that is no failure.
  if (close(file.release()) != 0 && errno != EINTR) return fail_system(errno);
  return success();
}

}  // namespace shell
