#pragma once
// A command call as the bridge's relay script hands it to the native side, and its decoders.
// Portable: the backend hands over the message's items as text, or the request's body.
//
// The relay reaches the native side in one of two ways:
// - A message, for a call whose arguments are all in their JSON text: one JavaScript array of
//   two strings, [command, args].
//     command  the command's name as the page gave it, converted to a string
//     args     the arguments as one JSON text (JSON.stringify of the page's value)
// - A request, for a call that carries large byte arrays beside the text: a POST to the
//   bridge's call address whose body is a header, one NUL byte, then the byte arrays one after
//   another, with nothing after them.
//     header    the UTF-8 JSON text of an array [secret, command, args, key 1, length 1, ...]
//     secret    the window's call secret: only its relay knows it, so a page or a frame that
//               sends a request to the call address itself cannot make a call
//     key i     the key of the arguments' object whose byte array travels beside the text; the
//               text holds an empty array at that key
//     length i  that array's length in bytes, a whole number
// The backend's relay script writes both; nothing else can reach the handler or knows the
// secret.
//
// Failure text, the same for every fault: "malformed command call". A message is malformed
// when it does not hold exactly two items, when an item is not a string, or when an item holds
// a NUL character: read as a C string, "open_report_export\0x" would call open_report_export.
// A request is refused unread unless it was sent to the window's own call address (the
// bridge's call address followed by the secret). A request is malformed when it has no NUL
// byte, when its header is not such an array (the secret wrong, an item of the wrong type, a
// text holding a NUL), or when the lengths do not add up to the bytes after the header.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

// A large byte array of the arguments that travels beside their JSON text; the text holds an
// empty array at its key.
struct AttachedBytes {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

struct CallMessage {
  std::string command;
  std::string args_json;  // one JSON text, decoded only against the command's declarations
  std::vector<AttachedBytes> attached_bytes{};
};

// One item of the message: its text (UTF-8, whole), or nothing when it is not a string. A
// message that is not an array reads as no items.
using MessageItem = std::optional<std::string>;

inline constexpr const char* kMalformedCall = "malformed command call";

Result<CallMessage> decode_call_message(std::vector<MessageItem> items);

// `secret` is the window's; an empty one matches no request.
Result<CallMessage> decode_call_request(std::string_view body, std::string_view secret);

// The address a window's relay sends its requests to: `call_address` followed by `secret`.
std::string window_call_address(std::string_view call_address, std::string_view secret);

// Whether `address` is that address, compared before anything else of a request is read: only
// the relay knows it, so a page or a frame cannot have a body of its making read at all.
bool is_window_call_address(std::string_view address, std::string_view call_address,
                            std::string_view secret);

}  // namespace shell
