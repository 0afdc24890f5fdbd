#include <cstdio>

#include "posix/single_instance_check.hpp"
#include "shell/single_instance.hpp"

namespace shell {

std::optional<InstanceClaim> claim_single_instance(const std::string& identifier) {
  auto check = single_instance::check_single_instance(
      identifier, single_instance::current_launch(), runtime_folder_sources_from_environment());
  if (check.second_launch) return std::nullopt;
  if (!check.problem.empty())
    std::fputs(single_instance::single_instance_off_text(check.problem).c_str(), stderr);
  return InstanceClaim{check.lock.release(), check.listener.release()};
}

}  // namespace shell
