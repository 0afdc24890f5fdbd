#pragma once
// A handle of the operating system, closed when its owner goes: a file descriptor on Linux, a
// HANDLE on Windows. The platform layer closes it; nothing else here knows which it is.

#include <utility>

namespace shell {

#ifdef _WIN32
using NativeHandle = void*;
inline constexpr NativeHandle kNoHandle = nullptr;
#else
using NativeHandle = int;
inline constexpr NativeHandle kNoHandle = -1;
#endif

// Closes `handle` (never kNoHandle); a failure to close is not reported.
void close_native_handle(NativeHandle handle);

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(NativeHandle handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  NativeHandle get() const { return handle_; }
  bool valid() const { return handle_ != kNoHandle; }
  explicit operator bool() const { return valid(); }

  NativeHandle release() { return std::exchange(handle_, kNoHandle); }
  void reset(NativeHandle handle = kNoHandle) {
    if (handle_ != kNoHandle) close_native_handle(handle_);
    handle_ = handle;
  }

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace shell
