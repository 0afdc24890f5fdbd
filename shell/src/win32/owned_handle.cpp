/*
 * Closes a kernel handle through CloseHandle and ignores the result.
 */
#include "shell/platform/owned_handle.hpp"

#include <windows.h>

namespace shell {

void close_native_handle(NativeHandle handle) { CloseHandle(handle); }

}  // namespace shell
