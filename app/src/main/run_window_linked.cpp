// The window linked into the program itself: where starting the window system costs a second
// launch nothing worth a module of its own.

#include <utility>

#include "main/run_window.hpp"
#include "main/startup.hpp"

namespace quillmarch {

int run_window(shell::InstanceClaim claim) { return start_program(std::move(claim)); }

}  // namespace quillmarch
