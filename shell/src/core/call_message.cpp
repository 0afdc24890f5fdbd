/*
 * Turns the two forms of a bridge call into one CallMessage, and builds and recognises the address
 * the second form is sent to. Both decoders give the same failure text whatever the fault. The
 * request decoder checks the header's shape and its secret before it builds the message, then
 * walks the key and length pairs while it consumes the body after the NUL.
 */
#include "core/call_message.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "core/same_secret.hpp"

namespace shell {

namespace {

// The text of a header item, or nothing when it is not a string or holds a NUL.
const std::string* text_of(const nlohmann::json& item) {
  if (!item.is_string()) return nullptr;
  const auto& text = item.get_ref<const std::string&>();
  return text.find('\0') == std::string::npos ? &text : nullptr;
}

}  // namespace

Result<CallMessage> decode_call_message(std::vector<MessageItem> items) {
  if (items.size() != 2) return fail(kMalformedCall);
  for (const MessageItem& item : items)
    if (!item || item->find('\0') != std::string::npos) return fail(kMalformedCall);
  return CallMessage{std::move(*items[0]), std::move(*items[1])};
}

Result<CallMessage> decode_call_request(std::string_view body, std::string_view secret) {
  const std::size_t end = body.find('\0');
  if (end == std::string_view::npos) return fail(kMalformedCall);
  // With exceptions turned off, bad JSON gives a discarded value, which is not an array and so
  // fails the next check.
  const nlohmann::json header = nlohmann::json::parse(body.substr(0, end), nullptr, false);
  // Three fixed items plus pairs make the count odd (3, 5, 7), which also keeps header[i + 1]
  // below in range.
  if (!header.is_array() || header.size() < 3 || header.size() % 2 == 0)
    return fail(kMalformedCall);
  const std::string* given = text_of(header[0]);
  if (given == nullptr || !same_secret(*given, secret)) return fail(kMalformedCall);
  const std::string* command = text_of(header[1]);
  const std::string* args = text_of(header[2]);
  if (command == nullptr || args == nullptr) return fail(kMalformedCall);

  CallMessage message{*command, *args};
  std::string_view rest = body.substr(end + 1);
  for (std::size_t i = 3; i < header.size(); i += 2) {
    const std::string* key = text_of(header[i]);
    const nlohmann::json& length = header[i + 1];
    if (key == nullptr || !length.is_number_unsigned()) return fail(kMalformedCall);
    const auto size = length.get<std::uint64_t>();
    // Compared before the cast to size_t: with 10 bytes left, a length of 11 is refused, so the
    // copy stays inside the body.
    if (size > rest.size()) return fail(kMalformedCall);
    const auto* data = reinterpret_cast<const std::uint8_t*>(rest.data());
    message.attached_bytes.push_back({*key, std::vector<std::uint8_t>(data, data + size)});
    rest.remove_prefix(static_cast<std::size_t>(size));
  }
  if (!rest.empty()) return fail(kMalformedCall);
  return message;
}

std::string window_call_address(std::string_view call_address, std::string_view secret) {
  return std::string(call_address) + std::string(secret);
}

bool is_window_call_address(std::string_view address, std::string_view call_address,
                            std::string_view secret) {
  return address.starts_with(call_address) &&
         same_secret(address.substr(call_address.size()), secret);
}

}  // namespace shell
