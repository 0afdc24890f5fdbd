#pragma once
// `Exports`: the registry of report exports in progress.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/platform/folder.hpp"

namespace quillmarch::export_ {

// One export between its begin and its finish. Its folders are names inside the base folder,
// held open from begin on: every step works from that handle, never by path.
struct PendingExport {
  shell::Folder base;        // the base folder "Quillmarch Studio"
  std::string staging_name;  // the staging folder, created at begin
  std::string result_name;   // the name the staging folder takes on commit
};

// One instance for the whole process, handed to the shell as shared state. `lock` guards
// `pending` and serialises all file writing of report export.
struct Exports {
  std::mutex lock;
  std::map<std::string, PendingExport, std::less<>> pending;  // by report number, byte for byte
};

}  // namespace quillmarch::export_
