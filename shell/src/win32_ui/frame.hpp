#pragma once
// A top-level window of the program, the frame its web view fills: the title, the program's
// icon (its resource 32512), the inner size centred on the work area of the primary monitor,
// the inner size limits and the resizing as the window's declaration says.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/core/manifest.hpp"
#include "shell/core/result.hpp"

namespace shell {

class Frame {
 public:
  struct Events {
    std::function<void(const RECT& inner)> resized;  // the inner area, after any change
    std::function<void()> activated;                 // the window took the focus
    std::function<void()> destroyed;                 // the window is gone (closed by the user)
  };

  // Makes the window, hidden. Failure: "the window <label> cannot be made: <system error>".
  static Result<std::unique_ptr<Frame>> create(const WindowDecl& decl, Events events);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  // Destroys the window, when it is still there, without telling `destroyed`.
  ~Frame();

  HWND handle() const { return window_; }
  RECT inner() const;

  // Each as the system answers: false when it refused.
  bool show(bool activate);
  bool restore();
  bool bring_to_front();

 private:
  explicit Frame(Events events);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  // The outer size of a window whose inner area is `inner`.
  SIZE outer_size(SIZE inner) const;

  Events events_;
  HWND window_ = nullptr;
  DWORD style_ = 0;
  DWORD extended_style_ = 0;
  SIZE min_inner_{0, 0};
  SIZE max_inner_{0, 0};  // zero: no limit
};

}  // namespace shell
