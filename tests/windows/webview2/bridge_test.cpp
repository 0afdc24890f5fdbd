// The command bridge of the Windows window on the stand-in runtime (windows/webview2_standin/),
// which this test program has beside it as WebView2Loader.dll: a call of the recorded top
// document runs its command on the worker and is answered with PostWebMessageAsJson; a message
// of any other sender gets nothing and runs nothing; a malformed call gets the bridge's refusal
// text; an answer that comes back after the document or the bridge has gone is dropped.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_common/command_runner.hpp"
#include "core/page_state.hpp"
#include "shell/core/acl.hpp"
#include "shell/core/manifest.hpp"
#include "shell/webview2/environment.hpp"
#include "shell/win32/web_view_loader.hpp"
#include "win32_ui/bridge/bridge.hpp"

namespace {

using nlohmann::json;
using shell::Result;
using shell::webview2::ComPtr;

// The grant and the recorded page both use this address, query included, so the cases below can
// differ from it in just the path, the query or the fragment.
constexpr const char* kStudioPage = "https://studio.example/office?room=1";

json standin(const json& command) {
  const Result<shell::win32::WebViewLoader> loader = shell::win32::web_view_loader();
  if (!loader) throw std::runtime_error(loader.error());
  using Command = const char* (*)(const char*);
  const auto command_function = reinterpret_cast<Command>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"WebView2Loader.dll"), "QuillmarchStandinCommand")));
  if (command_function == nullptr) throw std::runtime_error("the loader is not the stand-in");
  // The text of dump() is a temporary that lives until the end of this statement, long enough for
  // the call, and the reply is parsed at once, so no pointer into the DLL is kept.
  return json::parse(command_function(command.dump().c_str()));
}

// Each call parses a fresh snapshot. Tests note its size before an event and later read only the
// entries from that index on.
json journal() {
  using Journal = const char* (*)();
  const auto journal_function = reinterpret_cast<Journal>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"WebView2Loader.dll"), "QuillmarchStandinJournal")));
  return json::parse(journal_function());
}

// Runs this thread's message loop until `done` holds, for at most 10 s.
bool pump_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // The worker's push into answers_ posts no window message, so the wait also ends after 20 ms
    // and `done` is asked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    // The queue is emptied before the next wait, because a message already seen there does not
    // wake MsgWaitForMultipleObjects again.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// The test thread owns the window, the COM objects and the bridge, and the worker only runs
// commands. Finished answers wait in answers_ until a test calls answer_when, so a test decides
// what happens between the end of a command and the delivery of its answer.
class WindowBridge : public testing::Test {
 protected:
  void SetUp() override {
    // WebView2 has to be used from a single-threaded apartment whose thread pumps messages, as
    // pump_until does.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    standin({{"configure", {{"version", "120.0.2210.144"}}}});
    view_ = web_view();

    shell::Manifest manifest;
    manifest.permissions.push_back({"allow-test", std::nullopt, {"echo"}, {}});
    // The grant ties window "main" at the studio page to allow-test, the permission that names
    // echo. The bridges below are therefore made with the label "main".
    manifest.grants.push_back({"studio", {"main"}, false, {kStudioPage}, {"allow-test"}});
    auto acl = shell::Acl::from_manifest(manifest);
    ASSERT_TRUE(acl.ok()) << acl.error();
    acl_ = acl.value();
    ASSERT_TRUE(
        table_
            .add({"echo",
                  {{"text", shell::ArgType::String}},
                  [this](const shell::CommandCall& call) -> Result<json> {
                    // Counted inside the handler, so a call refused for its arguments leaves the
                    // number unchanged. This happens on the worker before it takes lock_ to queue
                    // the answer, so a test may read runs_ after answer_when or after the runner
                    // has stopped.
                    ++runs_;
                    return json{{"text", call.args.string("text")}, {"window", call.window_label}};
                  }})
            .ok());

    // Stands for a committed page: without it the bridge has no recorded document to compare a
    // sender with, as the last test shows.
    page_.kind = shell::PageKind::Home;
    page_.address = kStudioPage;
  }
  void TearDown() override {
    // The worker's tasks use the table, the ACL, the state and answers_ of this fixture, so it is
    // stopped first. The COM pointers are then released before CoUninitialize ends the apartment.
    runner_.stop();
    view_.Reset();
    controller_.Reset();
    DestroyWindow(window_);
    CoUninitialize();
  }

  // The application's part as the program has it: the command on the worker, its answer
  // brought back to this thread, where the test takes it in (answers_due) or holds it back.
  shell::BridgeCalls calls() {
    shell::BridgeCalls calls;
    calls.bridge_object = "__QUILLMARCH_IPC__";
    calls.local_scheme = "quillmarch";
    calls.run = [this](shell::Invocation call, shell::BridgeCalls::Answer answer) {
      runner_.submit([this, call = std::move(call), answer = std::move(answer)] {
        Result<std::string> result = shell::invoke_command(table_, acl_, state_, call);
        std::lock_guard<std::mutex> hold(lock_);
        // The answer is only wrapped here, not called: it leads back to the web view, which
        // belongs to the test thread. The closure copies the result, so it outlives this task.
        answers_.push_back([answer, result] { answer(result); });
      });
    };
    return calls;
  }

  // The answers the worker brought back, once `count` have come, given in on this thread.
  void answer_when(std::size_t count) {
    ASSERT_TRUE(pump_until([&] {
      std::lock_guard<std::mutex> hold(lock_);
      return answers_.size() >= count;
    }));
    std::deque<std::function<void()>> due;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Taken out under the lock but run without it, so the worker is not held up while the
      // answers go through the bridge. Everything queued is taken, even if more than `count` have
      // come.
      due.swap(answers_);
    }
    for (const auto& answer : due) answer();
  }

  // What the bridge posted since the journal held `mark` entries.
  static std::vector<json> posted_since(std::size_t mark) {
    std::vector<json> posted;
    const json entries = journal();
    for (std::size_t i = mark; i < entries.size(); ++i) {
      const std::string call = entries[i].value("call", "");
      // Answers are parsed, so their comparison does not depend on key order or spacing. The other
      // two ways of reaching the page are kept as whole journal entries, so a use of either shows
      // up as an unexpected item.
      if (call == "PostWebMessageAsJson")
        posted.push_back(json::parse(entries[i]["json"].get<std::string>()));
      if (call == "PostWebMessageAsString" || call == "ExecuteScript") posted.push_back(entries[i]);
    }
    return posted;
  }

  // `text` is dumped into a string because the page sends its call as a string message; the case
  // that is not a string builds its event by hand with "json" instead.
  static json message(const std::string& source, const json& text) {
    return {{"fire", "WebMessageReceived"}, {"source", source}, {"string", text.dump()}};
  }

  ComPtr<ICoreWebView2> web_view() {
    // The optional is empty until the callback has come; the Result inside then tells success from
    // failure. Both are checked before the value is used, here and for the controller.
    std::optional<Result<ComPtr<ICoreWebView2Environment>>> environment;
    shell::webview2::create_environment("C:\\users\\Public\\bridge profile",
                                        [&](auto made) { environment.emplace(std::move(made)); });
    if (!pump_until([&] { return environment.has_value(); }) || !*environment)
      throw std::runtime_error("no environment");
    std::optional<Result<ComPtr<ICoreWebView2Controller>>> controller;
    shell::webview2::create_controller(environment->value().Get(), window_,
                                       [&](auto made) { controller.emplace(std::move(made)); });
    if (!pump_until([&] { return controller.has_value(); }) || !*controller)
      throw std::runtime_error("no controller");
    // Kept in the fixture, since the controller has to stay alive for as long as its web view is
    // used.
    controller_ = controller->value();
    ComPtr<ICoreWebView2> view;
    if (FAILED(controller_->get_CoreWebView2(&view))) throw std::runtime_error("no web view");
    return view;
  }

  HWND window_ = nullptr;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  shell::PageState page_;
  shell::CommandTable table_;
  shell::Acl acl_;
  shell::StateRegistry state_;
  shell::CommandRunner runner_;
  // Guards answers_, which the worker fills and the test thread empties.
  std::mutex lock_;
  std::deque<std::function<void()>> answers_;
  int runs_ = 0;
};

TEST_F(WindowBridge, AnswersTheRecordedTopDocumentAndNoOtherSender) {
  shell::Bridge bridge(calls(), "main", page_);
  ASSERT_TRUE(bridge.connect(view_).ok());
  // The arguments are JSON text inside the JSON call, so they are encoded twice, and so is the
  // value that comes back. That value is compared as a string, where key order counts: "text"
  // before "window".
  const json call = {{"id", 41}, {"call", {"echo", R"({"text":"hé"})"}}};
  const json answered = {{"id", 41}, {"ok", true}, {"value", R"({"text":"hé","window":"main"})"}};
  const json malformed = {{"id", 7}, {"ok", false}, {"error", "malformed command call"}};
  struct Case {
    const char* name;
    json event;
    bool runs;  // reaches the worker
    std::vector<json> posted;
  };
  // A fragment does not change which document is meant, but path and query do. A refusal needs an
  // id to answer to: the call without one gets silence, while the malformed ones with id 7 get the
  // error under that id.
  const std::vector<Case> cases = {
      {"the recorded top document", message(kStudioPage, call), true, {answered}},
      {"the recorded top document at a fragment",
       message(std::string(kStudioPage) + "#desk", call),
       true,
       {answered}},
      {"another origin", message("https://evil.example/office?room=1", call), false, {}},
      {"a frame's address", message("https://frames.example/embed", call), false, {}},
      {"the studio's origin at another path",
       message("https://studio.example/embed?room=1", call),
       false,
       {}},
      {"the studio's origin with another query",
       message("https://studio.example/office?room=2", call),
       false,
       {}},
      {"no sender", message("", call), false, {}},
      {"a message that is not a string",
       {{"fire", "WebMessageReceived"}, {"source", kStudioPage}, {"json", call.dump()}},
       false,
       {}},
      {"a message naming no call", message(kStudioPage, {{"call", {"echo", "{}"}}}), false, {}},
      {"a call of one item",
       message(kStudioPage, {{"id", 7}, {"call", {"echo"}}}),
       false,
       {malformed}},
      {"a call that is no array",
       message(kStudioPage, {{"id", 7}, {"call", "echo"}}),
       false,
       {malformed}},
      {"a call with a NUL inside",
       message(kStudioPage, {{"id", 7}, {"call", {std::string("echo\0x", 6), "{}"}}}),
       false,
       {malformed}},
      {"a call refused by its arguments",
       message(kStudioPage, {{"id", 8}, {"call", {"echo", R"({"text":1})"}}}),
       true,
       {{{"id", 8},
         {"ok", false},
         {"error", "invalid args for command echo: key `text` must be a string"}}}},
  };
  for (const Case& c : cases) {
    const std::size_t mark = journal().size();
    const int runs = runs_;
    EXPECT_EQ(standin(c.event), json::object()) << c.name;
    // Only cases that reach the worker have an answer to wait for. A command wrongly started by
    // another case may still be running, which the check after the loop would catch.
    if (c.runs) answer_when(1);
    EXPECT_EQ(posted_since(mark), c.posted) << c.name;
    // c.runs is tested first, so posted[0] is not read when the list is empty. The call with
    // {"text":1} reaches the worker but is refused before the handler, so 0 runs are expected
    // there.
    EXPECT_EQ(runs_ - runs, c.runs && c.posted[0]["ok"] == true ? 1 : 0) << c.name;
  }
  // Nothing was left running for the senders that got nothing.
  runner_.stop();
  std::lock_guard<std::mutex> hold(lock_);
  EXPECT_TRUE(answers_.empty());
}

TEST_F(WindowBridge, DropsTheAnswersOfADocumentOrABridgeThatHasGone) {
  const json call = {{"id", 5}, {"call", {"echo", R"({"text":"x"})"}}};
  {
    shell::Bridge bridge(calls(), "main", page_);
    ASSERT_TRUE(bridge.connect(view_).ok());
    // A new document begins loading while the call runs: the answer is not for it.
    std::size_t mark = journal().size();
    standin(message(kStudioPage, call));
    // The order is certain however fast the worker is: the finished answer stays in answers_ until
    // answer_when, by which time the new document has begun.
    ASSERT_EQ(standin({{"fire", "ContentLoading"}}), json::object());
    answer_when(1);
    EXPECT_EQ(posted_since(mark), std::vector<json>{});

    // The next document's calls are answered again.
    mark = journal().size();
    standin(message(kStudioPage, call));
    answer_when(1);
    EXPECT_EQ(posted_since(mark).size(), 1u);

    // The window closes while a call runs.
    mark = journal().size();
    standin(message(kStudioPage, call));
    // Again the answer is still held back here, so it is given in only after the disconnect.
    bridge.disconnect();
    answer_when(1);
    EXPECT_EQ(posted_since(mark), std::vector<json>{});
    // Disconnected, it takes no call.
    standin(message(kStudioPage, call));
    runner_.stop();
    // Three calls ran: the one whose document went, the one answered and the one cut off by
    // disconnect. Dropping an answer does not undo its command, and the fourth message started
    // none.
    EXPECT_EQ(runs_, 3);

    // The same bridge can be connected again, and the runner has to take work after stop(), or the
    // fourth run expected below would not come.
    ASSERT_TRUE(bridge.connect(view_).ok());
    standin(message(kStudioPage, call));
  }
  // The bridge is destroyed with its window before the answer is back.
  const std::size_t mark = journal().size();
  // The answer now outlives the bridge it was made for, and calling it must post nothing and touch
  // nothing of that bridge.
  answer_when(1);
  EXPECT_EQ(posted_since(mark), std::vector<json>{});
  EXPECT_EQ(runs_, 4);
}

TEST_F(WindowBridge, TakesNothingBeforeTheFirstCommit) {
  page_ = shell::PageState{};
  shell::Bridge bridge(calls(), "main", page_);
  ASSERT_TRUE(bridge.connect(view_).ok());
  const std::size_t mark = journal().size();
  standin(message(kStudioPage, {{"id", 1}, {"call", {"echo", R"({"text":"x"})"}}}));
  // Stopping the runner first lets a command that was wrongly started show in runs_ before it is
  // checked.
  runner_.stop();
  EXPECT_EQ(posted_since(mark), std::vector<json>{});
  EXPECT_EQ(runs_, 0);
}

}  // namespace
