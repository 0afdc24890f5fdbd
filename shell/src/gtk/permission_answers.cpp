#include "gtk/permission_answers.hpp"

#include <cstdio>
#include <utility>

#include "posix/permission_file.hpp"

namespace shell {

PermissionAnswers::PermissionAnswers(std::string data_folder)
    : data_folder_(std::move(data_folder)),
      store_(PermissionStore::parse(read_permission_file(data_folder_))) {}

std::optional<bool> PermissionAnswers::answer(const std::string& origin,
                                              PermissionKind kind) const {
  return store_.answer(origin, kind);
}

void PermissionAnswers::remember(const std::string& origin, PermissionKind kind, bool allowed) {
  store_.remember(origin, kind, allowed);
  // The folder is the web view's data folder; it exists once a page has loaded. When the file
  // cannot be written, the answer holds for this run only.
  Result<void> saved = write_permission_file(data_folder_, store_.serialize());
  if (!saved)
    std::fprintf(stderr, "the permission answers were not kept: %s\n", saved.error().c_str());
}

std::shared_ptr<PermissionAnswers> PermissionAnswerFolders::in(const std::string& data_folder) {
  std::shared_ptr<PermissionAnswers>& store = stores_[data_folder];
  if (!store) store = std::make_shared<PermissionAnswers>(data_folder);
  return store;
}

}  // namespace shell
