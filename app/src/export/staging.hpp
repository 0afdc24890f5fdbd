#pragma once
// The staging folder: where a report's files gather until the report is complete.

#include <string>
#include <string_view>

#include "export/export_clock.hpp"
#include "shell/result.hpp"

namespace quillmarch::export_ {

inline constexpr const char* STAGING_PREFIX = ".quillmarch-";

// The result folder's path with its last component replaced by
// ".quillmarch-" + report number + "-" + the count in decimal. Creates nothing.
std::string staging_dir_for(const std::string& result_dir, std::string_view id, Nanoseconds nanos);

// Gives the staging folder the result folder's name. Fails with "Место для результата уже
// занято" when something is at the result path (following links), and never replaces an entry
// that appears there meanwhile: that rename fails with the system error text.
shell::Result<void> commit_staging(const std::string& staging_dir, const std::string& result_dir);

// Removes the staging folder and everything inside it; links are removed as entries, never
// entered. Fails with the system error text; what was removed before stays removed.
shell::Result<void> discard_staging(const std::string& staging_dir);

}  // namespace quillmarch::export_
