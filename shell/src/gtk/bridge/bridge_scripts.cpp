#include "gtk/bridge/bridge_scripts.hpp"

#include "core/call_message.hpp"
#include "gtk/bridge/call_requests.hpp"
#include "gtk/injected_scripts.hpp"

namespace shell::bridge {

namespace {

// Event names of the hand-over of the link between the two worlds. Both scripts run
// before the page's own, in an order WebKit does not promise, so whichever comes second
// completes the hand-over; after it the page script never hands the link out again.
constexpr const char* kConnectEvent = "shell-bridge-connect";
constexpr const char* kReadyEvent = "shell-bridge-ready";
// Dispatched on the link: a call by the page script, an answer by the relay.
constexpr const char* kCallEvent = "shell-bridge-call";
constexpr const char* kAnswerEvent = "shell-bridge-answer";

}  // namespace

std::string page_script(std::string_view global_name) {
  return injected::call(injected::bridge_page_js(), {{"globalName", std::string(global_name)},
                                                     {"connectEvent", kConnectEvent},
                                                     {"readyEvent", kReadyEvent},
                                                     {"callEvent", kCallEvent},
                                                     {"answerEvent", kAnswerEvent}});
}

std::string relay_script(std::string_view call_secret) {
  return injected::call(injected::bridge_relay_js(),
                        {{"handlerName", kHandlerName},
                         {"callAddress", window_call_address(kCallAddress, call_secret)},
                         {"callSecret", std::string(call_secret)},
                         {"connectEvent", kConnectEvent},
                         {"readyEvent", kReadyEvent},
                         {"callEvent", kCallEvent},
                         {"answerEvent", kAnswerEvent}});
}

}  // namespace shell::bridge
