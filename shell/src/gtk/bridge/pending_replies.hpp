#pragma once
// The replies a window's bridge still owes its page, kept by call id: the reply to a script
// message or an open request of the call address. Main thread only: a reply and its
// JavaScript context never leave it; the worker that runs a call carries the id alone and
// posts the answer back here.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gtk/gobject_ref.hpp"
#include "shell/core/result.hpp"

namespace shell {

class PendingReplies {
 public:
  using CallId = std::uint64_t;

  PendingReplies() = default;
  PendingReplies(const PendingReplies&) = delete;
  PendingReplies& operator=(const PendingReplies&) = delete;

  // Keeps `reply`, answered later with a string of `context`; returns the call's id.
  CallId keep(WebKitScriptMessageReply* reply, JSCContext* context);
  // Keeps `request`, answered later as gtk/bridge/call_requests.hpp says.
  CallId keep(WebKitURISchemeRequest* request);

  // Answers the reply kept under `id` and forgets it: the JSON text as a string, or a failure
  // as the error. Does nothing when the id is not kept (any more).
  void answer(CallId id, const Result<std::string>& result);

  // Forgets every reply unanswered; WebKit answers each message with undefined to a page that
  // is going away, and each request is refused.
  void clear();

 private:
  struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const {
      webkit_script_message_reply_unref(reply);
    }
  };
  struct Pending {
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
    GObjectRef<JSCContext> context;
    GObjectRef<WebKitURISchemeRequest> request{};  // instead of the two above
  };

  CallId store(Pending pending);

  std::map<CallId, Pending> replies_;
  CallId last_id_ = 0;
};

}  // namespace shell
