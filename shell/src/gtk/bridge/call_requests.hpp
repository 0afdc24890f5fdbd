#pragma once
// The bridge's call address: a URI scheme of the shell's own to which the relay script POSTs
// the calls that carry byte arrays (the body: core/call_message.hpp). A request's body reaches
// the UI process as bytes, without the copies and the text conversion of a script message.
// Any script of a page or a frame can send a request there too: the web process cancels one
// without the program's call key before its body leaves it (web_process/call_address_guard.hpp);
// here, only a request sent to the window's own address (core/call_message.hpp) has its body
// read, and only a body that starts with the window's call secret makes a call. Every request is
// answered: 200 with the answer's JSON text, or 400 with the refusal text.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>
#include <string>

#include "shell/core/result.hpp"
#include "web_process/module_data.hpp"

namespace shell::bridge {

inline constexpr const char* kCallScheme = module_data::kCallScheme;
inline constexpr const char* kCallAddress = module_data::kCallAddress;
// The largest body read; a larger one is refused as malformed.
inline constexpr std::size_t kMaxCallBody = std::size_t{256} << 20;

// Lets the scheme be reached from pages of any secure origin: secure (no mixed content) and
// open to cross-origin requests. The handler itself is registered by the caller.
void allow_call_scheme(WebKitWebContext* context);

// The body of `request` when it is a POST with a body of at most kMaxCallBody bytes.
std::optional<std::string> read_call_body(WebKitURISchemeRequest* request);

void finish_call_request(WebKitURISchemeRequest* request, const Result<std::string>& result);

}  // namespace shell::bridge
