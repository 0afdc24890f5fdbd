/*
 * Makes one native top-level window and turns its messages into callbacks. Frame::create derives
 * the styles and limits from the declaration, then makes the window with the Frame's own address
 * as creation parameter. The window procedure stores that address in the window and passes later
 * messages to handle_message, which calls the Events functions. window_ ties the two lifetimes
 * together: it is set at WM_NCCREATE and null from WM_NCDESTROY on, whichever side ends first.
 */
#include "win32_ui/frame.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "shell/win32/utf16.hpp"
#include "win32/error_text.hpp"

namespace shell {

namespace {

constexpr const wchar_t* kFrameClass = L"shell-window";
constexpr int kApplicationIcon = 32512;  // the program's icon resource

// One firewall for what the frame's callbacks throw: the window procedure is a C edge.
void run_event(const char* what, const std::function<void()>& event) {
  if (!event) return;
  try {
    event();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the window's %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "the window's %s failed\n", what);
  }
}

}  // namespace

Frame::Frame(Events events) : events_(std::move(events)) {}

Frame::~Frame() {
  if (window_ == nullptr) return;
  // Gone by the program's hand: no one is told.
  events_ = {};
  // Sends WM_NCDESTROY before it returns, so handle_message still runs on this object here; the
  // emptied events_ keep that run silent.
  DestroyWindow(window_);
}

Result<std::unique_ptr<Frame>> Frame::create(const WindowDecl& decl, Events events) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = module;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kFrameClass;
  window_class.hIcon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kApplicationIcon),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                     GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  // The class outlives the frame that registered it, so a second frame finds it already there,
  // which counts as success.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("the window " + decl.label +
                " cannot be made: " + win32::windows_error_text(GetLastError()));

  std::unique_ptr<Frame> frame(new Frame(std::move(events)));
  frame->style_ = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (!decl.resizable) frame->style_ &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  // Replaces the whole style, so a window without decorations has no sizing border even when it is
  // declared resizable.
  if (!decl.decorations) frame->style_ = WS_POPUP | WS_CLIPCHILDREN;
  frame->extended_style_ = decl.always_on_top ? WS_EX_TOPMOST : 0;
  if (decl.skip_taskbar) frame->extended_style_ |= WS_EX_TOOLWINDOW;
  if (decl.min_inner_size)
    frame->min_inner_ = {decl.min_inner_size->width, decl.min_inner_size->height};
  if (decl.max_inner_size)
    frame->max_inner_ = {decl.max_inner_size->width, decl.max_inner_size->height};

  // outer_size reads style_ and extended_style_, so both must be final by now.
  const SIZE outer = frame->outer_size({decl.inner_size.width, decl.inner_size.height});
  // Centred on the primary monitor's work area (the screen less the taskbar).
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // With a work area from 0 to 1920 and an outer width of 800, x is 0 + (1920 - 800) / 2 = 560.
  int x = work.left + (work.right - work.left - outer.cx) / 2;
  int y = work.top + (work.bottom - work.top - outer.cy) / 2;
  // A declared position counts only when centring is not asked for; with neither, the window stays
  // centred.
  if (!decl.center && decl.position) {
    x = decl.position->x;
    y = decl.position->y;
  }
  const std::wstring title = win32::to_utf16(decl.title);
  frame->window_ =
      CreateWindowExW(frame->extended_style_, kFrameClass, title.c_str(), frame->style_, x, y,
                      outer.cx, outer.cy, nullptr, nullptr, module, frame.get());
  if (frame->window_ == nullptr)
    return fail("the window " + decl.label +
                " cannot be made: " + win32::windows_error_text(GetLastError()));
  return frame;
}

// The rectangle grows outwards from the inner area, so its left and top turn negative and the size
// is a difference. With borders of 8 and a top of 31, an inner 800 by 600 becomes (-8, -31, 808,
// 608), that is 816 by 639.
SIZE Frame::outer_size(SIZE inner) const {
  RECT rect{0, 0, inner.cx, inner.cy};
  AdjustWindowRectEx(&rect, style_, FALSE, extended_style_);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

RECT Frame::inner() const {
  RECT rect{};
  GetClientRect(window_, &rect);
  return rect;
}

bool Frame::show(bool activate) {
  // ShowWindow returns whether the window was visible before, not whether it worked, so the state
  // is asked for afterwards.
  ShowWindow(window_, activate ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  return IsWindowVisible(window_) != FALSE;
}

bool Frame::restore() {
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  return IsIconic(window_) == FALSE;
}

bool Frame::bring_to_front() {
  // A process may take the front only when the system allows it: the hand-off of a later
  // launch allows it (AllowSetForegroundWindow).
  if (!SetForegroundWindow(window_)) return false;
  // Windows puts the foreground window on top by itself; Wine under an X window manager moves
  // only the foreground, and raises the window when asked to.
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

LRESULT CALLBACK Frame::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* frame =
        static_cast<Frame*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    frame->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Windows can send WM_GETMINMAXINFO before WM_NCCREATE, when no frame is stored yet; after
  // WM_NCDESTROY the stored pointer is null again. Both cases get the default handling.
  if (frame == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return frame->handle_message(message, wparam, lparam);
}

LRESULT Frame::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      // The declared limits are for the inner area while Windows tracks the outer size, hence the
      // conversion. Without a limit the values the system filled in stand.
      if (min_inner_.cx > 0 || min_inner_.cy > 0) {
        const SIZE outer = outer_size(min_inner_);
        limits->ptMinTrackSize = {outer.cx, outer.cy};
      }
      if (max_inner_.cx > 0 || max_inner_.cy > 0) {
        const SIZE outer = outer_size(max_inner_);
        limits->ptMaxTrackSize = {outer.cx, outer.cy};
      }
      return 0;
    }
    case WM_SIZE:
      // A minimized window has an empty inner area; passing that on would report a size of nothing
      // to the listener.
      if (wparam != SIZE_MINIMIZED)
        run_event("resizing", [this] {
          if (events_.resized) events_.resized(inner());
        });
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) run_event("activation", events_.activated);
      break;
    case WM_NCDESTROY: {
      HWND window = window_;
      // Cleared before the callback: if that deletes the Frame, its destructor must find no window
      // to destroy a second time. The handle stays in a local, as does the callback, which must
      // not be destroyed with the Frame while it runs.
      window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      // May end the frame's owner: nothing of this frame is used after it.
      std::function<void()> destroyed = std::move(events_.destroyed);
      run_event("closing", destroyed);
      return DefWindowProcW(window, message, wparam, lparam);
    }
    default: break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace shell
