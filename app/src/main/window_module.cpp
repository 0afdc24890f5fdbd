// The entry of the window module: everything of the program but its first few milliseconds.
// The executable loads the module once its single-instance check has made it the first
// instance, and hands over the check's claim.

#include <utility>

#include "main/startup.hpp"

extern "C" __attribute__((visibility("default"))) int quillmarch_studio_run(
    shell::InstanceClaim* claim) {
  return quillmarch::start_program(std::move(*claim));
}
