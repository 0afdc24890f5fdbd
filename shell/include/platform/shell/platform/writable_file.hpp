#pragma once
// Files written from an open folder: created exclusively or appended to, never through a link.
// Failures as in folder.hpp.

#include <cstdint>
#include <span>
#include <string>

#include "shell/core/result.hpp"
#include "shell/platform/folder.hpp"
#include "shell/platform/owned_handle.hpp"

namespace shell {

// A file open for writing only, closed with its owner; never inherited by a child process.
class WritableFile {
 public:
  WritableFile() = default;
  explicit WritableFile(OwnedHandle handle) : handle_(std::move(handle)) {}
  NativeHandle native() const { return handle_.get(); }
  bool valid() const { return handle_.valid(); }
  NativeHandle release() { return handle_.release(); }

 private:
  OwnedHandle handle_;
};

// Creates the file `name` in `folder`; fails with EEXIST when any entry, a link included, has
// that name.
Result<WritableFile> create_file_exclusively(const Folder& folder, const std::string& name);

// Opens the existing entry `name` of `folder` for appending, without waiting (a pipe in its
// place does not hang the caller). Fails with ENOENT when missing, ELOOP for a link, EISDIR
// for a folder.
Result<WritableFile> open_file_for_append(const Folder& folder, const std::string& name);

// Writes every byte of `bytes`, going on after short writes and interruptions. Failure texts:
// the system error of the write; "failed to write whole buffer" when a write accepts nothing.
Result<void> write_all(const WritableFile& file, std::span<const std::uint8_t> bytes);

// Closes `file`, reporting what the system reports only then (a full disk on some file
// systems). The file is closed in any case.
Result<void> close_file(WritableFile& file);

}  // namespace shell
