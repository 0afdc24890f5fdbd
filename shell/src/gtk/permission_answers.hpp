#pragma once
// The program's kept answers to permission prompts: one store per data folder, shared by
// every window that keeps its answers there, read from "permissions.json" when the first of
// them asks for it and written back after each new answer (posix/permission_file.hpp). When
// the file cannot be written, the answer holds for this run and the error stream says "the
// permission answers were not kept: <failure text>".

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/permission_store.hpp"
#include "shell/core/permissions.hpp"

namespace shell {

class PermissionAnswers {
 public:
  explicit PermissionAnswers(std::string data_folder);

  std::optional<bool> answer(const std::string& origin, PermissionKind kind) const;
  void remember(const std::string& origin, PermissionKind kind, bool allowed);

 private:
  std::string data_folder_;
  PermissionStore store_;
};

// The stores of the program, one per data folder.
class PermissionAnswerFolders {
 public:
  std::shared_ptr<PermissionAnswers> in(const std::string& data_folder);

 private:
  std::map<std::string, std::shared_ptr<PermissionAnswers>> stores_;
};

}  // namespace shell
