#include "shell/win32/instance_claim_parts.hpp"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "core/copied_handoff.hpp"
#include "shell/win32/unique_handle.hpp"
#include "shell/win32/utf16.hpp"
#include "win32/current_launch.hpp"
#include "win32/error_text.hpp"

namespace shell {

using win32::current_launch;
using win32::to_utf16;
using win32::UniqueHandle;
using win32::windows_error_text;

namespace {

namespace si = single_instance;

constexpr int kAttempts = 40;
constexpr LONGLONG kAttemptInterval100ns = 25 * 10'000;  // 25 ms
constexpr UINT kSendTimeoutMs = 10'000;
// Not in every SDK's headers; a system without it refuses the flag, and the wait sleeps.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

// The hand-off window's procedure: a C edge, so nothing thrown leaves it.
LRESULT CALLBACK handoff_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  } else if (message == WM_COPYDATA) {
    auto* parts = reinterpret_cast<InstanceClaim::Parts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* copied = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (parts == nullptr || !parts->on_handoff || copied == nullptr) return FALSE;
    try {
      std::optional<si::Handoff> handoff =
          si::copied_handoff(copied->dwData, copied->lpData, copied->cbData);
      if (!handoff) return FALSE;
      parts->on_handoff(handoff->args, handoff->cwd);
      return TRUE;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "single instance: a hand-off failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "single instance: a hand-off failed\n");
    }
    return FALSE;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void say_single_instance_off(const std::string& reason) {
  std::fprintf(stderr, "single instance is off: %s\n", reason.c_str());
}

std::string last_error_text(const std::string& place) {
  return place + ": " + windows_error_text(GetLastError());
}

// Waits one interval between two looks for the hand-off window.
void wait_attempt_interval(const UniqueHandle& timer) {
  LARGE_INTEGER due;
  due.QuadPart = -kAttemptInterval100ns;  // relative
  if (timer && SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE) &&
      WaitForSingleObject(timer.get(), INFINITE) == WAIT_OBJECT_0)
    return;
  Sleep(static_cast<DWORD>(kAttemptInterval100ns / 10'000));
}

// The second launch's part: this launch's folder and arguments to the first instance's
// window, once it is found; nothing when it is not found in kAttempts looks.
void hand_over(const si::InstanceNames& names) {
  const std::wstring window_class = to_utf16(names.window_class);
  const std::wstring window_title = to_utf16(names.window_title);
  UniqueHandle timer(
      CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS));
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) wait_attempt_interval(timer);
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, window_class.c_str(), window_title.c_str());
    if (window == nullptr) continue;
    // The first instance may then bring its window to the front.
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) != 0) AllowSetForegroundWindow(owner);
    std::string payload = si::build_payload(current_launch());
    if (payload.size() > si::kMaxPayloadSize) payload.clear();  // never refused by the receiver
    COPYDATASTRUCT copied{};
    copied.dwData = si::kHandoffId;
    copied.cbData = static_cast<DWORD>(payload.size());
    copied.lpData = payload.data();
    DWORD_PTR answer = 0;
    // Whatever comes of it, the hand-off is done.
    SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copied), SMTO_NORMAL,
                        kSendTimeoutMs, &answer);
    return;
  }
}

}  // namespace

InstanceClaim::Parts::~Parts() {
  if (window != nullptr) DestroyWindow(window);
  if (class_registered) UnregisterClassW(window_class.c_str(), module);
  if (mutex) ReleaseMutex(mutex.get());
}

InstanceClaim::InstanceClaim(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
InstanceClaim::InstanceClaim(InstanceClaim&&) noexcept = default;
InstanceClaim& InstanceClaim::operator=(InstanceClaim&&) noexcept = default;
InstanceClaim::~InstanceClaim() = default;

std::optional<InstanceClaim> claim_single_instance(const std::string& identifier) {
  auto parts = std::make_unique<InstanceClaim::Parts>();
  if (identifier.empty()) {
    say_single_instance_off("the application identifier is empty");
    return InstanceClaim(std::move(parts));
  }
  const si::InstanceNames names = si::instance_names(identifier);

  parts->mutex = UniqueHandle(CreateMutexW(nullptr, TRUE, to_utf16(names.mutex).c_str()));
  if (!parts->mutex) {
    say_single_instance_off(last_error_text("the mutex " + names.mutex));
  } else if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // It existed, so it is not ours yet. A living owner makes this a second launch; one that
    // ended without releasing it (killed, crashed) leaves it abandoned, and it is ours now.
    const DWORD state = WaitForSingleObject(parts->mutex.get(), 0);
    if (state == WAIT_TIMEOUT) {
      parts->mutex.reset();
      hand_over(names);
      return std::nullopt;
    }
    if (state != WAIT_OBJECT_0 && state != WAIT_ABANDONED) {
      say_single_instance_off(last_error_text("the mutex " + names.mutex));
      parts->mutex.reset();
    }
  }

  parts->module = GetModuleHandleW(nullptr);
  parts->window_class = to_utf16(names.window_class);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = handoff_window_procedure;
  window_class.hInstance = parts->module;
  window_class.lpszClassName = parts->window_class.c_str();
  if (RegisterClassExW(&window_class) == 0) {
    say_single_instance_off(last_error_text("the window class " + names.window_class));
    return InstanceClaim(std::move(parts));
  }
  parts->class_registered = true;
  // Message-only: never shown, never in the taskbar, found only by FindWindowEx(HWND_MESSAGE).
  parts->window =
      CreateWindowExW(0, parts->window_class.c_str(), to_utf16(names.window_title).c_str(), 0, 0, 0,
                      0, 0, HWND_MESSAGE, nullptr, parts->module, parts.get());
  if (parts->window == nullptr)
    say_single_instance_off(last_error_text("the window " + names.window_title));
  return InstanceClaim(std::move(parts));
}

}  // namespace shell
