#include "shell/platform/owned_handle.hpp"

#include <unistd.h>

namespace shell {

// close() releases the descriptor even when it reports EINTR on Linux: never retry.
void close_native_handle(NativeHandle handle) { ::close(handle); }

}  // namespace shell
