#pragma once
// One call of a command from a page, from the grant check to the answer's JSON text. Portable:
// the backend supplies the window, the page address and the argument text, and delivers the
// answer back to the page.

#include <string>
#include <string_view>
#include <vector>

#include "core/call_message.hpp"
#include "shell/core/acl.hpp"
#include "shell/core/commands.hpp"
#include "shell/core/result.hpp"
#include "shell/core/state.hpp"

namespace shell {

// The page a call comes from, judged from the address the web view reports for the window's
// top document: the shell's local origin (<local_scheme>://localhost) is local content, any
// other address is an outside page.
PageAddress page_address(std::string_view top_document_uri, std::string_view local_scheme);

struct Invocation {
  std::string command;
  std::string window_label;
  PageAddress page;
  std::string args_json;  // the arguments as the page sent them: one JSON text
  std::vector<AttachedBytes> attached_bytes{};
};

// The call's arguments: the JSON text decoded against the declarations, then each attached
// byte array put in place of the empty array that stands for it. The text alone decides every
// refusal of a missing key or a wrong type; an attachment for a key that is not declared as
// bytes is ignored, as such a key's value in the text is.
Result<CommandArgs> decode_call_args(const CommandDef& def, const Invocation& call);

// Checks the grants before anything else, then decodes the arguments and runs the handler.
// Answers the JSON text of the handler's value, or the text the page receives as the error.
// Never throws.
Result<std::string> invoke_command(const CommandTable& commands, const Acl& acl,
                                   const StateRegistry& state, const Invocation& call);

}  // namespace shell
