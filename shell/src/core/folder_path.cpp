/*
 * Creates a folder and its missing ancestors through the callbacks: ENOENT makes it climb to the
 * parent, and once one succeeds it works back down.
 */
#include "shell/core/folder_path.hpp"

#include <cerrno>
#include <utility>
#include <vector>

#include "shell/core/system_error.hpp"

namespace shell {

Result<void> make_folder_path(const std::string& path,
                              const std::function<int(const std::string&)>& make_one,
                              const std::function<std::string(const std::string&)>& parent_of) {
  int error = make_one(path);
  if (error == 0) return success();
  if (error != ENOENT) return fail_system(error);

  std::vector<std::string> missing{path};
  for (;;) {
    std::string parent = parent_of(missing.back());
    // The climb has reached the top; going on would repeat forever.
    if (parent.empty() || parent == missing.back()) return fail_system(ENOENT);
    error = make_one(parent);
    if (error == 0) break;
    if (error != ENOENT) return fail_system(error);
    missing.push_back(std::move(parent));
  }
  // With "/a" done, the list is "/a/b/c", "/a/b"; reversed, each parent precedes its child.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    error = make_one(*it);
    if (error != 0) return fail_system(error);
  }
  return success();
}

}  // namespace shell
