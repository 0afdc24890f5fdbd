/*
 * Decodes a page's call message, writes the answer to it and judges the sender by the recorded
 * page state. The id read from the call goes back in the answer, which is how the page can match
 * the two.
 */
#include "core/web_message_call.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

namespace {

// The largest whole number a page's script holds exactly.
constexpr std::uint64_t kLargestId = (std::uint64_t{1} << 53) - 1;

// Without a '#', find gives npos and substr keeps the whole address.
std::string_view without_fragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

}  // namespace

std::optional<WebMessageCall> decode_web_message_call(std::string_view text) {
  // With exceptions turned off, a syntax error yields a discarded value, which the object test
  // below turns away.
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  // Negative numbers and fractions, even 1.0, are not unsigned integers and so name no call.
  if (id == message.end() || !id->is_number_unsigned()) return std::nullopt;
  const auto value = id->get<std::uint64_t>();
  if (value > kLargestId) return std::nullopt;

  std::vector<MessageItem> items;
  if (const auto call = message.find("call"); call != message.end() && call->is_array()) {
    for (const nlohmann::json& item : *call) {
      // An item that is no string keeps its place as an empty optional, so later items do not move
      // up and pass for earlier ones.
      if (item.is_string()) items.emplace_back(item.get<std::string>());
      else items.emplace_back(std::nullopt);
    }
  }
  return WebMessageCall{value, decode_call_message(std::move(items))};
}

std::string web_message_answer(std::uint64_t id, const Result<std::string>& result) {
  nlohmann::json answer = {{"id", id}, {"ok", result.ok()}};
  if (result) answer["value"] = result.value();
  else answer["error"] = result.error();
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool sent_by_recorded_top_document(const PageState& page, std::string_view source) {
  switch (page.kind) {
    case PageKind::Home:
    case PageKind::Local:
    case PageKind::ErrorPage: break;
    case PageKind::None:
    case PageKind::Other: return false;
  }
  // The test for emptiness keeps an empty source from matching a page with no recorded address.
  return !page.address.empty() && without_fragment(source) == without_fragment(page.address);
}

}  // namespace shell
