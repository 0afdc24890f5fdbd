#pragma once
// A Windows HANDLE closed with CloseHandle when its owner goes: the face's OwnedHandle, whose
// native handle is a HANDLE in the Windows build.

#include "shell/platform/owned_handle.hpp"

namespace shell::win32 {

using UniqueHandle = OwnedHandle;

}  // namespace shell::win32
