#pragma once
// The file of one download. The web engine writes it by path, so it writes into a private
// folder of its own (hidden, mode 0700, named after the process) made inside the download folder:
// nothing the engine does there (it removes its destination when a download fails, and when the
// destination existed before) can touch a file of the user's. Once the download is complete the
// file moves next to the user's files under the first free name, without ever replacing one.
//
// Failure texts: "<folder>: <system error>" when the download folder cannot be opened or
// made, or the private folder cannot be made in it; "<folder>/<name>: <system error>" when
// the file cannot be moved; "<folder>: no free name for <name>" after 10000 taken names.

#include <string>

#include "shell/core/result.hpp"
#include "shell/posix/unique_fd.hpp"

namespace shell {

class DownloadFile {
 public:
  // Opens `folder` (made, one level, when it is missing) and makes the private folder in it
  // for a file called `name` (a clean name: no separators, not "." or "..").
  static Result<DownloadFile> begin(const std::string& folder, const std::string& name);

  DownloadFile(DownloadFile&&) noexcept = default;
  DownloadFile& operator=(DownloadFile&&) noexcept = default;
  ~DownloadFile();  // discards what is not finished

  // Where the engine writes.
  std::string partial_path() const;
  const std::string& folder() const { return folder_; }

  // Moves the written file to `name`, else "name (1).ext", "name (2).ext" ... in the folder,
  // whichever is free, and removes the private folder. Returns the name it got.
  Result<std::string> finish();

  // Removes what was written, if anything, and the private folder. Should the engine keep
  // making files there faster than they go, the folder stays until the next call (or, once
  // this process has ended, until the next download into the folder finds it empty).
  void discard();

 private:
  DownloadFile() = default;

  std::string folder_;
  std::string private_name_;
  std::string name_;
  UniqueFd folder_fd_;
  UniqueFd private_fd_;
};

}  // namespace shell
