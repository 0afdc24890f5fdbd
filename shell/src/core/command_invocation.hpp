#pragma once
// One call of a command from a page, from the grant check to the answer's JSON text. Portable:
// the backend supplies the window, the page address and the argument text, and delivers the
// answer back to the page.

#include <string>
#include <string_view>

#include "shell/acl.hpp"
#include "shell/commands.hpp"
#include "shell/result.hpp"
#include "shell/state.hpp"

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
};

// Checks the grants before anything else, then decodes the arguments and runs the handler.
// Answers the JSON text of the handler's value, or the text the page receives as the error.
// Never throws.
Result<std::string> invoke_command(const CommandTable& commands, const Acl& acl,
                                   const StateRegistry& state, const Invocation& call);

}  // namespace shell
