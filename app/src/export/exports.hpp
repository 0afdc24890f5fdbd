#pragma once
// `Exports`: the registry of report exports in progress.

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace quillmarch::export_ {

// One export between its begin and its finish.
struct PendingExport {
  std::string staging_dir;  // full path of the staging folder, created at begin
  std::string result_dir;   // full path the staging folder takes on commit
};

// One instance for the whole process, handed to the shell as shared state. `lock` guards
// `pending` and serialises all file writing of report export.
struct Exports {
  std::mutex lock;
  std::map<std::string, PendingExport, std::less<>> pending;  // by report number, byte for byte
};

}  // namespace quillmarch::export_
