#pragma once
// The native end of the command bridge of one window: takes calls from the relay script, as
// script messages and as requests of the call address (gtk/bridge/call_requests.hpp), runs them on
// the command runner and answers on the main loop. The replies it owes stay on
// the main thread, kept by call id; closing the window drops those not yet answered.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/call_message.hpp"
#include "core/page_state.hpp"
#include "gtk/bridge/pending_replies.hpp"
#include "gtk/signal_connection.hpp"
#include "shell/platform/app.hpp"

namespace shell {

class Bridge {
 public:
  // `page`: the window's record of its top document, by which every call is judged.
  Bridge(App& app, std::string window_label, const PageState& page);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Adds the relay and the page's `invoke` to the top frame of every document. Call before
  // the page scripts of the window, so that `invoke` exists when they run. `context` must
  // take its requests through take_requests_of: the window's secret starts with its call key.
  void add_scripts(WebKitUserContentManager* scripts, WebKitWebContext* context);

  // Starts taking calls. Each call is judged by the address `view`'s top document was
  // loaded from (the window's page record), never by the address the page shows now:
  // history.pushState and replaceState change that without a load.
  void connect(WebKitUserContentManager* scripts, WebKitWebView* view);
  void disconnect();

  // Sends each request of the call address on `context` to the bridge of its view, and gives
  // the context's call key (core/call_key.hpp) to each of its web processes. Call before
  // anything loads in `context`.
  static void take_requests_of(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer);
  // The bridge of the request's view takes it; without one it is refused as malformed.
  static void take_request_of_view(WebKitURISchemeRequest* request);
  void take_call(JSCValue* message, WebKitScriptMessageReply* reply);
  void take_request(WebKitURISchemeRequest* request);
  void run(CallMessage call, PendingReplies::CallId id);

  App& app_;
  std::string window_label_;
  // Known to this window's relay script alone: the context's call key, then random text of
  // its own. Empty (no request makes a call) when the system gave no random bytes.
  std::string call_secret_;
  WebKitUserContentManager* scripts_ = nullptr;
  WebKitWebView* view_ = nullptr;
  SignalConnection message_handler_;
  const PageState& page_;
  // Shared only so that an answer posted from the worker can tell whether the window is gone.
  std::shared_ptr<PendingReplies> pending_;
};

}  // namespace shell
