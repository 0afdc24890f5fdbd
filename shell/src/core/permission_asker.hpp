#pragma once
// Which origin a permission request of a window's page is decided for.
//
// The engine does not say which frame asks. What decides is what the program recorded itself:
// the address of the committed top document, and what the bridge's isolated world of that
// document saw (AskerFacts). A request is taken to come from the top document only when
// nothing says a frame of another origin could have made it; otherwise it is refused without
// a question:
// - the top document is of `prompts_origin` (scheme, host and port, whole);
// - the focus and the pointer are in documents of that origin (a frame of another origin, or
//   one the walk cannot look into, holds neither);
// - a request that needs the user's input (pointer lock, reading the clipboard) follows input
//   that reached the top document after the pointer or the focus last went into any frame.

#include <optional>
#include <string>
#include <string_view>

#include "shell/permissions.hpp"

namespace shell {

struct AskerFacts {
  std::optional<std::string> focus_origin;    // nothing: another origin, or not known
  std::optional<std::string> pointer_origin;  // the same
  bool input_in_top = false;

  // The facts from the query's JSON text; nothing when it is not that.
  static std::optional<AskerFacts> parse(std::string_view json);
};

// Whether a request of this kind comes only with the user's input (a click, a key).
bool needs_user_input(PermissionKind kind);

// The origin whose answer decides a request of `kind` (nothing: the list of devices, which
// follows the answers for microphone and camera), or nothing: refuse without a question.
std::optional<std::string> asking_origin(const std::string& prompts_origin,
                                         const std::string& top_address, const AskerFacts& facts,
                                         std::optional<PermissionKind> kind);

}  // namespace shell
