/*
 * Settles the calls a window has taken, each under an id of its own. Both kinds of call share one
 * map, and a set request tells `answer` to reply over the call address instead of to a script
 * message. After an answer or a clear the id finds nothing, so a late result is dropped.
 */
#include "gtk/bridge/pending_replies.hpp"

#include <utility>

#include "gtk/bridge/call_requests.hpp"

namespace shell {

PendingReplies::CallId PendingReplies::keep(WebKitScriptMessageReply* reply, JSCContext* context) {
  Pending pending{
      std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>(webkit_script_message_reply_ref(reply)),
      GObjectRef<JSCContext>::share(context)};
  return store(std::move(pending));
}

PendingReplies::CallId PendingReplies::keep(WebKitURISchemeRequest* request) {
  return store(Pending{nullptr, {}, GObjectRef<WebKitURISchemeRequest>::share(request)});
}

PendingReplies::CallId PendingReplies::store(Pending pending) {
  // Counts up from 1 and is not reset by `clear`, so a late answer cannot hit a newer call.
  const CallId id = ++last_id_;
  replies_.emplace(id, std::move(pending));
  return id;
}

void PendingReplies::clear() {
  std::map<CallId, Pending> left = std::move(replies_);
  replies_.clear();
  for (auto& [id, pending] : left)
    if (pending.request)
      bridge::finish_call_request(pending.request.get(), fail("the window has closed"));
}

void PendingReplies::answer(CallId id, const Result<std::string>& result) {
  auto found = replies_.find(id);
  if (found == replies_.end()) return;
  // Taken out of the map before replying, so a second answer under this id does nothing.
  Pending pending = std::move(found->second);
  replies_.erase(found);
  if (pending.request) {
    bridge::finish_call_request(pending.request.get(), result);
    return;
  }
  if (!result) {
    webkit_script_message_reply_return_error_message(pending.reply.get(), result.error().c_str());
    return;
  }
  // The page parses the text itself: one string crosses instead of a tree of values.
  g_autoptr(JSCValue) value = jsc_value_new_string(pending.context.get(), result.value().c_str());
  webkit_script_message_reply_return_value(pending.reply.get(), value);
}

}  // namespace shell
