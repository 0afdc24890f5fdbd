#pragma once
// One running instance per user on Windows (shell/platform/instance_claim.hpp). The first
// launch owns the named mutex "<identifier>-sim" for its whole life and keeps a hidden
// message-only window, class "<identifier>-sic", title "<identifier>-siw", that takes the
// hand-offs of later launches. A later launch looks for that window up to 40 times, 25 ms
// apart, sends it its working folder and arguments (WM_COPYDATA, data identifier 1543, the
// payload of core/handoff_message.hpp) with a time-out of 10 s, and ends with status 0. A
// mutex left by a process that ended without releasing it (killed, crashed) is taken over.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/platform/instance_claim.hpp"
#include "shell/win32/unique_handle.hpp"

namespace shell {

namespace win32 {
using HandoffCallback =
    std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;
}  // namespace win32

// What the claim holds: the owned mutex and the hand-off window (either may be missing where
// the system refused it). When it goes, the window goes and the mutex is released.
struct InstanceClaim::Parts {
  Parts() = default;
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;
  ~Parts();

  // Whether later launches can find this instance (the hand-off window exists).
  bool takes_handoffs() const { return window != nullptr; }

  // Called on the thread that made the check, whenever it takes in window messages, for each
  // hand-off of identifier 1543 or 1542; other copy-data messages are passed over unread, and
  // so are hand-offs while no callback is set.
  win32::HandoffCallback on_handoff;

  win32::UniqueHandle mutex;  // owned by the thread that made the check, when valid
  std::wstring window_class;
  HINSTANCE module = nullptr;
  bool class_registered = false;
  HWND window = nullptr;
};

}  // namespace shell
