#pragma once
// The native end of the command bridge of one Windows window: takes the calls of the page
// script (win32_ui/bridge/bridge_page_script.hpp) from the web view's WebMessageReceived,
// runs them off the main thread and answers the top document with PostWebMessageAsJson.
//
// Who may call. The runtime raises the web view's WebMessageReceived for messages of the top
// document alone; a frame's go to the frame's own event, which the bridge never registers, and
// the page script is given to the top document alone. Even so each message is judged by the
// runtime's record of the document that sent it (its Source) against the window's own record
// of its committed top document (core/web_message_call.hpp): a message of anything else, and a
// message that names no call, gets no answer at all and runs nothing. The call is then judged
// by the grants of the recorded address, never by anything the page sends.
//
// Answers go to the document that asked: one that arrives after a new document began loading,
// or after the bridge was disconnected or destroyed, is dropped.

#include <WebView2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/page_state.hpp"
#include "shell/webview2/event_registration.hpp"
#include "shell/webview2/handler.hpp"
#include "win32_ui/bridge/bridge_calls.hpp"

namespace shell {

class Bridge {
 public:
  // `page`: the window's record of its top document, by which every call is judged; it must
  // outlive the bridge.
  Bridge(BridgeCalls calls, std::string window_label, const PageState& page);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The script that defines the page's `invoke`: to be run in the top document alone, before
  // the window's own page scripts.
  std::string page_script() const;

  // Starts taking calls. Failure: the first registration the runtime refused
  // ("<event> cannot be registered: ...").
  Result<void> connect(webview2::ComPtr<ICoreWebView2> view);
  // Stops taking calls and drops the answers still owed.
  void disconnect();

 private:
  struct Answers;

  void take_message(ICoreWebView2WebMessageReceivedEventArgs* args);

  BridgeCalls calls_;
  std::string window_label_;
  const PageState& page_;
  // Shared only so that an answer that comes back can tell whether the bridge still answers.
  std::shared_ptr<Answers> answers_;
  webview2::EventRegistration messages_;
  webview2::EventRegistration documents_;
};

}  // namespace shell
