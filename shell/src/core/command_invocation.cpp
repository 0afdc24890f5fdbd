/*
 * Takes a page's call through the grant check, the command lookup, argument decoding and the
 * handler, and stops at the first failure. Attached byte arrays are merged after the JSON text is
 * decoded, so the handler reads both kinds of argument through one CommandArgs. Exceptions thrown
 * on the way become error text that names the command.
 */
#include "core/command_invocation.hpp"

#include <exception>
#include <optional>

#include "shell/core/url.hpp"

namespace shell {

PageAddress page_address(std::string_view top_document_uri, std::string_view local_scheme) {
  PageAddress page;
  page.url = std::string(top_document_uri);
  if (std::optional<Url> url = Url::parse(top_document_uri)) {
    page.local = url->scheme() == local_scheme && url->hostname() == "localhost";
  }
  return page;
}

Result<CommandArgs> decode_call_args(const CommandDef& def, const Invocation& call) {
  Result<CommandArgs> args = decode_args(call.command, def.args, call.args_json);
  if (!args) return args;
  for (const AttachedBytes& attached : call.attached_bytes) {
    const ArgDecl* decl = nullptr;
    for (const ArgDecl& d : def.args)
      if (d.key == attached.key) decl = &d;
    // The declared type is checked before the value is read, because bytes() throws for a key that
    // holds something else.
    if (decl == nullptr || decl->type != ArgType::Bytes) continue;
    // Only the bridge's own script attaches bytes, and always in place of an empty array.
    if (!args->bytes(attached.key).empty()) return fail(kMalformedCall);
    // Once a non-empty array is set here, a second attachment for the same key finds a value that
    // is not empty, and the whole call is refused.
    args->set(attached.key, attached.bytes);
  }
  return args;
}

namespace {

Result<std::string> run_handler(const CommandDef& def, const StateRegistry& state,
                                const Invocation& call) {
  Result<CommandArgs> args = decode_call_args(def, call);
  SHELL_RETURN_IF_FAILED(args);
  Result<nlohmann::json> answer = def.handler(CommandCall{args.value(), state, call.window_label});
  SHELL_RETURN_IF_FAILED(answer);
  // A handler's text that is not valid UTF-8 must not stop the answer: replace, not throw.
  return answer.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<std::string> invoke_command(const CommandTable& commands, const Acl& acl,
                                   const StateRegistry& state, const Invocation& call) {
  try {
    // This comes before the lookup, so a caller without the grant gets the same refusal whether or
    // not the command is registered.
    if (Result<void> allowed = acl.check(call.command, call.window_label, call.page); !allowed)
      return std::move(allowed).take_error();
    const CommandDef* def = commands.find(call.command);
    // A command registered without a handler is answered like an unknown one.
    if (def == nullptr || !def->handler) return fail("command " + call.command + " not found");
    return run_handler(*def, state, call);
  } catch (const std::exception& e) {
    return fail("command " + call.command + " failed: " + e.what());
  } catch (...) {
    return fail("command " + call.command + " failed");
  }
}

}  // namespace shell
