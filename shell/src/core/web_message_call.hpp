#pragma once
// A command call carried as a web message, as the Windows window's page script sends it to
// the native side and gets its answer back, and the judgement of its sender. Portable: the
// backend hands over the message's text and the runtime's record of the sending document.
//
// The call: the text of a JSON object {"id": <call id>, "call": [command, args]}.
//   id     the call's id, a whole number from 0 to 2^53 - 1, chosen by the page script
//   call   the items of core/call_message.hpp's message: command name and arguments' JSON text
// The answer: the JSON text of {"id": <call id>, "ok": true, "value": <the command's answer
// as JSON text>} or {"id": <call id>, "ok": false, "error": <the text the page receives>}.
//
// A message whose text is not such an object with such an id names no call: it gets no answer
// at all. A call whose items are not two strings, or hold a NUL, gets the answer
// "malformed command call" (kMalformedCall).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/call_message.hpp"
#include "core/page_state.hpp"
#include "shell/core/result.hpp"

namespace shell {

struct WebMessageCall {
  std::uint64_t id = 0;
  Result<CallMessage> call;
};

// The call `text` names, or nothing when it names none.
std::optional<WebMessageCall> decode_web_message_call(std::string_view text);

// The answer's JSON text for the call `id`. Text that is not UTF-8 is replaced, never thrown.
std::string web_message_answer(std::uint64_t id, const Result<std::string>& result);

// Whether a message whose sending document the runtime names `source` comes from the top
// document the window recorded: a page of the window's home origin or of the program's own
// content has committed, and `source` is its address, the fragment aside (a move to a
// fragment keeps the document). Anything else (nothing committed yet, another origin, a frame's
// address, the same origin at another address) is not.
bool sent_by_recorded_top_document(const PageState& page, std::string_view source);

}  // namespace shell
