#pragma once
// Which origin a permission request of a window's page is decided for.
//
// The engine does not say which frame asks. It keeps frames of other origins out of
// notifications, location, microphone, camera and screen capture by itself (the last four
// unless the page delegates them), but lets any frame ask for the pointer lock and for reading
// the clipboard. What decides here is what the program recorded itself: the address of the
// committed top document, and what the bridge's isolated world of that document saw of the
// user's input (InputFacts). A request is taken to come from the top document only when
// nothing says a frame could have made it; otherwise it is refused without a question:
// - the top document is of `prompts_origin` (scheme, host and port, whole);
// - neither the pointer nor the focus is in a frame (of any origin: the top document never
//   sees a frame's own input);
// - a request that needs the user's input (pointer lock, reading the clipboard) follows input
//   that reached the top document after the pointer or the focus last went into a frame.

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/permissions.hpp"

namespace shell {

struct InputFacts {
  bool input_in_top = false;
  bool in_frame = false;

  // The facts from the isolated world's JSON text; nothing when it is not that.
  static std::optional<InputFacts> parse(std::string_view json);
};

// Whether a request of this kind comes only with the user's input (a click, a key).
bool needs_user_input(PermissionKind kind);

// The origin whose answer decides a request of `kind` (nothing: the list of devices, which
// follows the answers for microphone and camera), or nothing: refuse without a question.
std::optional<std::string> asking_origin(const std::string& prompts_origin,
                                         const std::string& top_address, const InputFacts& facts,
                                         std::optional<PermissionKind> kind);

}  // namespace shell
