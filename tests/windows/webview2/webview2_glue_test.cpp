// The WebView2 glue on the stand-in runtime (windows/webview2_standin/), which this test program
// has beside it as WebView2Loader.dll: the runtime's lookup, the environment and controller on
// a hidden window, handlers and their registrations, and failures the runtime answers with.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/webview2/environment.hpp"
#include "shell/webview2/event_registration.hpp"
#include "shell/win32/web_view_loader.hpp"
#include "shell/win32/web_view_runtime.hpp"

namespace {

using nlohmann::json;
using shell::Result;
using shell::webview2::ComPtr;

// The stand-in's driver, in this process.
json standin(const json& command) {
  const Result<shell::win32::WebViewLoader> loader = shell::win32::web_view_loader();
  if (!loader) throw std::runtime_error(loader.error());
  const HMODULE module = GetModuleHandleW(L"WebView2Loader.dll");
  using Command = const char* (*)(const char*);
  const auto command_function = reinterpret_cast<Command>(
      reinterpret_cast<void*>(GetProcAddress(module, "QuillmarchStandinCommand")));
  if (command_function == nullptr) throw std::runtime_error("the loader is not the stand-in");
  return json::parse(command_function(command.dump().c_str()));
}

json journal() {
  const HMODULE module = GetModuleHandleW(L"WebView2Loader.dll");
  using Journal = const char* (*)();
  const auto journal_function = reinterpret_cast<Journal>(
      reinterpret_cast<void*>(GetProcAddress(module, "QuillmarchStandinJournal")));
  return json::parse(journal_function());
}

// The journal's entries whose "call" is `call`.
std::vector<json> calls(const std::string& call) {
  std::vector<json> found;
  for (const json& entry : journal())
    if (entry.value("call", "") == call) found.push_back(entry);
  return found;
}

// Runs this thread's message loop until `done` holds, for at most 10 s.
bool pump_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

class WebView2Glue : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // A window of no display (the tests run without one), as the controller's parent.
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    CoUninitialize();
  }

  // The environment's creation's answer.
  Result<ComPtr<ICoreWebView2Environment>> environment() {
    std::optional<Result<ComPtr<ICoreWebView2Environment>>> answer;
    shell::webview2::create_environment("C:\\users\\Public\\web view profile",
                                        [&](auto result) { answer.emplace(std::move(result)); });
    EXPECT_TRUE(pump_until([&] { return answer.has_value(); }));
    return answer ? std::move(*answer)
                  : Result<ComPtr<ICoreWebView2Environment>>(shell::fail("no answer"));
  }

  Result<ComPtr<ICoreWebView2Controller>> controller(ICoreWebView2Environment* environment) {
    std::optional<Result<ComPtr<ICoreWebView2Controller>>> answer;
    shell::webview2::create_controller(environment, window_,
                                       [&](auto result) { answer.emplace(std::move(result)); });
    EXPECT_TRUE(pump_until([&] { return answer.has_value(); }));
    return answer ? std::move(*answer)
                  : Result<ComPtr<ICoreWebView2Controller>>(shell::fail("no answer"));
  }

  ComPtr<ICoreWebView2> web_view() {
    Result<ComPtr<ICoreWebView2Environment>> created = environment();
    if (!created) throw std::runtime_error(created.error());
    Result<ComPtr<ICoreWebView2Controller>> made = controller(created->Get());
    if (!made) throw std::runtime_error(made.error());
    ComPtr<ICoreWebView2> view;
    if (FAILED((*made)->get_CoreWebView2(&view))) throw std::runtime_error("no web view");
    controller_ = *made;
    return view;
  }

  HWND window_ = nullptr;
  ComPtr<ICoreWebView2Controller> controller_;
};

TEST_F(WebView2Glue, TheRuntimeIsTheVersionTheLoaderBesideTheProgramFinds) {
  struct Case {
    const char* version;
    std::optional<std::string> found;
  } cases[] = {
      {"120.0.2210.144", "120.0.2210.144"},
      {"121.0.2277.4 beta", "121.0.2277.4 beta"},
      {"", std::nullopt},  // the loader answers "file not found"
  };
  for (const Case& c : cases) {
    standin({{"configure", {{"version", c.version}}}});
    EXPECT_EQ(shell::win32::installed_web_view_runtime(), c.found) << c.version;
  }
  const Result<std::string> none =
      shell::win32::available_web_view_runtime(*shell::win32::web_view_loader());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().rfind("no WebView2 Runtime is found: ", 0), 0u) << none.error();
  EXPECT_NE(none.error().find("(HRESULT 0x80070002)"), std::string::npos) << none.error();
}

TEST_F(WebView2Glue, AControllerOnAWindowOfAnEnvironmentWithTheGivenProfileFolder) {
  standin({{"configure", {{"version", "120.0.2210.144"}}}});
  ComPtr<ICoreWebView2> view = web_view();
  const std::vector<json> created = calls("CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["user_data_folder"], "C:\\users\\Public\\web view profile");
  const std::vector<json> controllers = calls("CreateCoreWebView2Controller");
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(controllers[0]["parent_is_window"], true);
  HWND parent = nullptr;
  ASSERT_TRUE(SUCCEEDED(controller_->get_ParentWindow(&parent)));
  EXPECT_EQ(parent, window_);
  // Text getters come back as UTF-8, the runtime's copy freed. The view's source is the new
  // address once the navigation has committed, as the runtime answers.
  ASSERT_TRUE(SUCCEEDED(view->Navigate(L"https://studio.example/\u00e9t\u00e9")));
  Result<std::string> source = shell::fail("not read");
  EXPECT_TRUE(pump_until([&] {
    source = shell::webview2::read_text(view.Get(), &ICoreWebView2::get_Source, "the source");
    return source.ok() && *source != "about:blank";
  }));
  ASSERT_TRUE(source.ok()) << source.error();
  EXPECT_EQ(*source, "https://studio.example/\xc3\xa9t\xc3\xa9");
}

TEST_F(WebView2Glue, AHandlerSeesTheEventItsRegistrationIsRemovedWithItsToken) {
  ComPtr<ICoreWebView2> view = web_view();
  std::vector<std::string> seen;
  Result<shell::webview2::EventRegistration> registration = shell::webview2::subscribe(
      view.Get(), &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
      IID_ICoreWebView2NavigationStartingEventHandler, "navigation starting",
      [&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        const Result<std::string> uri = shell::webview2::read_text(
            args, &ICoreWebView2NavigationStartingEventArgs::get_Uri, "the address");
        BOOL user = FALSE, redirected = FALSE;
        args->get_IsUserInitiated(&user);
        args->get_IsRedirected(&redirected);
        seen.push_back(uri.ok() ? *uri : uri.error());
        seen.back() += user ? " user" : "";
        seen.back() += redirected ? " redirected" : "";
        // Another site's address is cancelled; the studio's goes on.
        if (seen.back().rfind("https://elsewhere.example/", 0) == 0) args->put_Cancel(TRUE);
      });
  ASSERT_TRUE(registration.ok()) << registration.error();

  struct Case {
    json event;
    std::string seen;
    bool cancel;
  } cases[] = {
      {{{"uri", "https://elsewhere.example/a"}, {"user_initiated", true}},
       "https://elsewhere.example/a user",
       true},
      {{{"uri", "https://studio.example/b"}}, "https://studio.example/b", false},
      {{{"uri", "https://elsewhere.example/hop"}, {"redirected", true}},
       "https://elsewhere.example/hop redirected",
       true},
  };
  for (const Case& c : cases) {
    json event = c.event;
    event["fire"] = "NavigationStarting";
    seen.clear();
    EXPECT_EQ(standin(event), json({{"cancel", c.cancel}})) << event;
    EXPECT_EQ(seen, std::vector<std::string>{c.seen});
  }

  const std::vector<json> added = calls("add_NavigationStarting");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(calls("remove_NavigationStarting").empty());
  registration->reset();
  const std::vector<json> removed = calls("remove_NavigationStarting");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0]["token"], added[0]["token"]);
  // Removed: the handler sees no more, and going out of scope removes nothing twice.
  seen.clear();
  EXPECT_EQ(standin({{"fire", "NavigationStarting"}, {"uri", "https://elsewhere.example/c"}}),
            json({{"cancel", false}}));
  EXPECT_TRUE(seen.empty());
  {
    Result<shell::webview2::EventRegistration> scoped = shell::webview2::subscribe(
        view.Get(), &ICoreWebView2::add_FrameNavigationStarting,
        &ICoreWebView2::remove_FrameNavigationStarting,
        IID_ICoreWebView2NavigationStartingEventHandler, "frame navigation starting",
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {});
    ASSERT_TRUE(scoped.ok());
    shell::webview2::EventRegistration moved = std::move(*scoped);
  }
  EXPECT_EQ(calls("remove_FrameNavigationStarting").size(), 1u);
  EXPECT_EQ(calls("remove_NavigationStarting").size(), 1u);
}

TEST_F(WebView2Glue, AHandlerThatThrowsAnswersTheRuntimeWithAFailureAndTheProgramGoesOn) {
  ComPtr<ICoreWebView2> view = web_view();
  Result<shell::webview2::EventRegistration> registration = shell::webview2::subscribe(
      view.Get(), &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
      IID_ICoreWebView2WebMessageReceivedEventHandler, "web message",
      [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) {
        throw std::runtime_error("the message could not be read");
      });
  ASSERT_TRUE(registration.ok());
  testing::internal::CaptureStderr();
  EXPECT_EQ(standin({{"fire", "WebMessageReceived"}, {"source", "https://studio.example/"}}),
            json::object());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "web message: the message could not be read\n");
  bool failed = false;
  for (const json& entry : journal())
    failed = failed || entry.value("handler_failed", INT64{0}) == static_cast<INT64>(E_FAIL);
  EXPECT_TRUE(failed);
}

TEST_F(WebView2Glue, CreationsTheRuntimeRefusesSayWhichAndWhy) {
  struct Case {
    const char* setting;
    std::string error;
  } cases[] = {
      {"environment_result", "the WebView2 environment cannot be created: "},
      {"controller_result", "the WebView2 controller cannot be created: "},
  };
  for (const Case& c : cases) {
    json results = {{"environment_result", 0}, {"controller_result", 0}};
    results[c.setting] = E_ACCESSDENIED;
    standin({{"configure", results}});
    Result<ComPtr<ICoreWebView2Environment>> created = environment();
    std::string error;
    if (!created) {
      error = created.error();
    } else {
      Result<ComPtr<ICoreWebView2Controller>> made = controller(created->Get());
      ASSERT_FALSE(made.ok()) << c.setting;
      error = made.error();
    }
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_NE(error.find("(HRESULT 0x80070005)"), std::string::npos) << error;
  }
}

}  // namespace
