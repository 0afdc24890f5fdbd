// Quillmarch Studio: takes no options; a second launch hands over to the running one.
//
// The start of the program: the single-instance check and, in the first instance alone, the
// window (main/run_window.hpp), which holds everything else: the window, the web view, the
// commands.

#include <optional>
#include <string>
#include <utility>

#include "main/application_identifier.hpp"
#include "main/run_window.hpp"
#include "shell/platform/instance_claim.hpp"
#include "shell/platform/process_start.hpp"

int main() {
  // A manifest without an identifier gives an empty name: the check then lets this launch run
  // on, and the window reports the broken manifest.
  const std::string identifier = quillmarch::application_identifier();
  // Before the web view reads the environment, and before any thread.
  shell::settle_process_start(identifier);
  std::optional<shell::InstanceClaim> claim = shell::claim_single_instance(identifier);
  // A second launch has handed over: it ends here with status 0, whatever the hand-off's fate.
  if (!claim) return 0;
  return quillmarch::run_window(std::move(*claim));
}
