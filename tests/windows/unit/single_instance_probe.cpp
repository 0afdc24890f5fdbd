// A process for the single-instance tests: it makes the check of a given identifier.
//   single_instance_probe <identifier> hold <file>
//       first instance: takes window messages until one hand-off came, writes its folder and
//       arguments into <file> as lines "cwd=..." and "arg=...", and ends with 0; a second
//       launch ends with 2
//   single_instance_probe <identifier> check
//       a second launch ends with 0 once it handed over (or gave up); a first instance with 3
// Any further arguments are only there to be handed over.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/win32/instance_claim_parts.hpp"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string identifier = argv[1];
  const std::string mode = argv[2];
  bool handed_over = false;
  std::optional<shell::InstanceClaim> claim = shell::claim_single_instance(identifier);
  if (mode == "check") return claim ? 3 : 0;
  if (!claim) return 2;
  claim->parts().on_handoff = [&](const std::vector<std::string>& args, const std::string& cwd) {
    std::string lines = "cwd=" + cwd + "\n";
    for (const std::string& arg : args) lines += "arg=" + arg + "\n";
    if (std::FILE* file = std::fopen(argv[3], "wb")) {
      std::fwrite(lines.data(), 1, lines.size(), file);
      std::fclose(file);
    }
    handed_over = true;
    // A sent message is handled inside GetMessage, which would go on waiting.
    PostQuitMessage(0);
  };
  // No hand-off window (Wine may refuse the first window while a new prefix starts): a first
  // instance that can take no hand-off says so at once instead of waiting for one.
  if (!claim->parts().takes_handoffs()) return 4;
  if (argc < 4) return 64;
  MSG message;
  while (!handed_over && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
