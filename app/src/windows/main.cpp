// The Windows program's entry point. Its window is yet to come: for now the program ends at
// once with status 0, so that the program file, with its version information, icon and
// manifest, can be built, started and checked.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  return 0;
}
