#include "core/call_message.hpp"

#include <utility>

namespace shell {

Result<CallMessage> decode_call_message(std::vector<MessageItem> items) {
  if (items.size() < 2 || items.size() % 2 != 0) return fail(kMalformedCall);
  for (const MessageItem& item : items)
    if (!item || item->find('\0') != std::string::npos) return fail(kMalformedCall);

  CallMessage message{std::move(*items[0]), std::move(*items[1])};
  message.attached_bytes.reserve(items.size() / 2 - 1);
  for (std::size_t i = 2; i < items.size(); i += 2)
    message.attached_bytes.push_back({std::move(*items[i]), std::move(*items[i + 1])});
  return message;
}

}  // namespace shell
