#if SHELL_WEBVIEW2

#include "win32_ui/bridge/bridge.hpp"

#include <optional>
#include <utility>

#include "core/web_message_call.hpp"
#include "shell/webview2/environment.hpp"
#include "shell/win32/utf16.hpp"
#include "win32_ui/bridge/bridge_page_script.hpp"

namespace shell {

using webview2::ComPtr;

// The view answers go to while connected, and the number of the document they belong to.
struct Bridge::Answers {
  ComPtr<ICoreWebView2> view;
  std::uint64_t document = 0;
};

Bridge::Bridge(BridgeCalls calls, std::string window_label, const PageState& page)
    : calls_(std::move(calls)),
      window_label_(std::move(window_label)),
      page_(page),
      answers_(std::make_shared<Answers>()) {}

Bridge::~Bridge() { disconnect(); }

std::string Bridge::page_script() const { return bridge::page_script(calls_.bridge_object); }

Result<void> Bridge::connect(ComPtr<ICoreWebView2> view) {
  disconnect();
  Result<webview2::EventRegistration> messages = webview2::subscribe(
      view.Get(), &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
      IID_ICoreWebView2WebMessageReceivedEventHandler, "a command call",
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        take_message(args);
      });
  SHELL_RETURN_IF_FAILED(messages);
  std::weak_ptr<Answers> answers = answers_;
  Result<webview2::EventRegistration> documents = webview2::subscribe(
      view.Get(), &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
      IID_ICoreWebView2ContentLoadingEventHandler, "a new document's loading for the bridge",
      [answers](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        // The answers owed to the document that goes are not for the one that comes.
        if (std::shared_ptr<Answers> owner = answers.lock()) ++owner->document;
      });
  SHELL_RETURN_IF_FAILED(documents);
  messages_ = std::move(messages.value());
  documents_ = std::move(documents.value());
  answers_->view = std::move(view);
  return success();
}

void Bridge::disconnect() {
  messages_.reset();
  documents_.reset();
  // The answers still running find no bridge to answer through and are dropped.
  answers_ = std::make_shared<Answers>();
}

void Bridge::take_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Judged before the message is read: a sender other than the recorded top document learns
  // nothing, not even that the message was malformed.
  Result<std::string> source = webview2::read_text(
      args, &ICoreWebView2WebMessageReceivedEventArgs::get_Source, "a command call's sender");
  if (!source || !sent_by_recorded_top_document(page_, *source)) return;
  Result<std::string> text = webview2::read_text(
      args, &ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString, "a command call");
  if (!text) return;
  std::optional<WebMessageCall> message = decode_web_message_call(*text);
  if (!message) return;

  std::weak_ptr<Answers> answers = answers_;
  const std::uint64_t id = message->id;
  const std::uint64_t document = answers_->document;
  BridgeCalls::Answer answer = [answers, id, document](const Result<std::string>& result) {
    std::shared_ptr<Answers> owner = answers.lock();
    if (!owner || !owner->view || owner->document != document) return;
    const std::wstring json = win32::to_utf16(web_message_answer(id, result));
    owner->view->PostWebMessageAsJson(json.c_str());
  };
  if (!message->call) {
    answer(std::move(message->call).take_error());
    return;
  }
  CallMessage& call = message->call.value();
  // The caller is judged by the address its document was loaded from, as the window recorded it.
  Invocation invocation{std::move(call.command), window_label_,
                        page_address(page_.address, calls_.local_scheme), std::move(call.args_json),
                        std::move(call.attached_bytes)};
  calls_.run(std::move(invocation), std::move(answer));
}

}  // namespace shell

#endif  // SHELL_WEBVIEW2
