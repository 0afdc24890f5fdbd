/*
 * Splits a piece's path at its slashes and accepts it only when the whole and its parts are plain
 * names.
 */
#include "export/piece_path.hpp"

#include "export/messages.hpp"
#include "shell/platform/file_names.hpp"

namespace quillmarch::export_ {

shell::Result<void> validate_piece_path(std::string_view file) {
  if (file.empty()) return shell::fail(messages::kBadPiecePath);
  // The explicit length 3 keeps the NUL in the set; without it the literal would end there.
  if (file.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
    return shell::fail(messages::kBadPiecePath);
  // "/a", "a//b" and "a/" each yield an empty part and fail here.
  for (const auto& part : piece_path_parts(file))
    if (part.empty() || part == "." || part == ".." || shell::is_reserved_file_name(part))
      return shell::fail(messages::kBadPiecePath);
  return shell::success();
}

std::vector<std::string> piece_path_parts(std::string_view file) {
  std::vector<std::string> parts;
  // Even an empty path yields one part, so the result is never empty and its last element can be
  // taken.
  for (;;) {
    std::size_t slash = file.find('/');
    parts.emplace_back(file.substr(0, slash));
    if (slash == std::string_view::npos) break;
    file.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace quillmarch::export_
