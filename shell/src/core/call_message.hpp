#pragma once
// A command call as the bridge's relay script hands it to the native side, and its one
// decoder. Portable: the backend reads the message's items as text and passes them here.
//
// Wire form: one JavaScript array of strings, in this order:
//   [command, args, key 1, base64 1, key 2, base64 2, ...]
//   command   the command's name as the page gave it, converted to a string
//   args      the arguments as one JSON text (JSON.stringify of the page's value)
//   key i     the key of the arguments' object whose byte array travels beside the text
//   base64 i  that byte array as base64; the text holds an empty array at the key
// The backend's relay script writes it; nothing else can reach the handler.
//
// Failure text, the same for every fault: "malformed command call". A message is malformed
// when it has fewer than two items or an odd number of them, when an item is not a string,
// or when an item holds a NUL character: read as a C string, "open_report_export\0x" would
// call open_report_export.

#include <optional>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace shell {

// A large byte array of the arguments that travels beside their JSON text, as base64; the
// text holds an empty array at its key.
struct AttachedBytes {
  std::string key;
  std::string base64;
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

}  // namespace shell
