// A process for the single-instance tests: it makes the check of a given identifier.
//   single_instance_probe <identifier> hold   first instance: prints "first", then takes window
//                                              messages until one hand-off came, prints its
//                                              folder and arguments, and ends with 0; a
//                                              second launch ends with 2
//   single_instance_probe <identifier> check  a second launch ends with 0 once it handed over
//                                              (or gave up); a first instance ends with 3
// Any further arguments are only there to be handed over.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/win32/single_instance.hpp"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string identifier = argv[1];
  const std::string mode = argv[2];
  bool handed_over = false;
  auto claim = shell::win32::claim_single_instance(
      identifier, [&](const std::vector<std::string>& args, const std::string& cwd) {
        std::printf("cwd=%s\n", cwd.c_str());
        for (const std::string& arg : args) std::printf("arg=%s\n", arg.c_str());
        std::fflush(stdout);
        handed_over = true;
      });
  if (mode == "check") return claim ? 3 : 0;
  if (!claim) return 2;
  std::printf("first\n");
  std::fflush(stdout);
  MSG message;
  while (!handed_over && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
