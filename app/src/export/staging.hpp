#pragma once
// The staging folder: where a report's files gather until the report is complete. It lies in
// the base folder beside the result folder; both are named inside the open base folder.

#include <string>
#include <string_view>

#include "export/export_clock.hpp"
#include "shell/core/result.hpp"
#include "shell/platform/folder.hpp"

namespace quillmarch::export_ {

inline constexpr const char* kStagingPrefix = ".quillmarch-";

// ".quillmarch-" + report number + "-" + the count in decimal. Creates nothing.
std::string staging_name_for(std::string_view id, Nanoseconds nanos);

// Gives the staging folder `staging_name` the name `result_name`, both inside the folder open
// as `base`. Fails with "Место для результата уже занято" when something is at the result name
// (following links), and never replaces an entry that appears there meanwhile (a link whose
// target is missing included): that rename fails with the system error text.
shell::Result<void> commit_staging(const shell::Folder& base, const std::string& staging_name,
                                   const std::string& result_name);

// Removes the staging folder `staging_name` inside `base` and everything inside it; links are
// removed as entries, never entered. Fails with the system error text; what was removed before
// stays removed.
shell::Result<void> discard_staging(const shell::Folder& base, const std::string& staging_name);

}  // namespace quillmarch::export_
