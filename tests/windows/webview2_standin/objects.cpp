#include "objects.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "journal.hpp"
#include "stubs.hpp"
#include "tasks.hpp"

namespace standin {
namespace {

nlohmann::json& settings() {
  static nlohmann::json all = {
      {"version", "120.0.2210.144"}, {"environment_result", 0}, {"controller_result", 0}};
  return all;
}

std::string iid_text(REFIID iid) {
  wchar_t text[40] = {};
  StringFromGUID2(iid, text, 40);
  return utf8(text);
}

// A configured HRESULT, written in JSON as its number (negative or as 32 unsigned bits).
HRESULT configured_result(const char* key) {
  return static_cast<HRESULT>(static_cast<UINT32>(settings().value(key, INT64{0})));
}

// A getter's answer: a string the caller frees, or a flag.
HRESULT answer_text(const std::wstring& value, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = co_task_copy(value);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
HRESULT answer_flag(bool value, BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

// IUnknown for a stand-in object of interface `Stub`'s, answering `iid` and IUnknown alone.
template <class Stub>
class Com : public Stub {
 public:
  Com(const IID& iid, const char* name) : iid_(iid), name_(name) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Stub*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    record({{"call", std::string(name_) + "::QueryInterface"}, {"unanswered", iid_text(iid)}});
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Com() = default;

 private:
  const IID iid_;
  const char* name_;
  ULONG references_ = 1;
};

// Owns a new object, whose count starts at one.
template <class T>
struct Owned {
  T* object;
  explicit Owned(T* created) : object(created) {}
  ~Owned() { object->Release(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return object; }
};

template <class Handler>
using Handlers = std::map<INT64, Handler*>;

INT64 next_token = 0;

template <class Handler>
HRESULT add(const char* event, Handlers<Handler>& handlers, Handler* handler,
            EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  token->value = ++next_token;
  handler->AddRef();
  handlers[token->value] = handler;
  record({{"call", std::string("add_") + event}, {"token", token->value}});
  return S_OK;
}

template <class Handler>
HRESULT remove(const char* event, Handlers<Handler>& handlers, EventRegistrationToken token) {
  record({{"call", std::string("remove_") + event}, {"token", token.value}});
  auto found = handlers.find(token.value);
  if (found == handlers.end()) return S_OK;
  Handler* handler = found->second;
  handlers.erase(found);
  handler->Release();
  return S_OK;
}

// Calls every handler registered when the event fires, each held while it runs (a handler may
// remove itself or another).
template <class Handler, class Sender, class Args>
void invoke_all(Handlers<Handler>& handlers, Sender* sender, Args* args) {
  std::vector<Handler*> now;
  for (auto& [token, handler] : handlers) {
    handler->AddRef();
    now.push_back(handler);
  }
  for (Handler* handler : now) {
    const HRESULT result = handler->Invoke(sender, args);
    if (FAILED(result)) record({{"handler_failed", static_cast<INT64>(result)}});
    handler->Release();
  }
}

#define STANDIN_EVENT(Name, Handler)                                                               \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    return add(#Name, Name##_, handler, token);                                                    \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    return remove(#Name, Name##_, token);                                                          \
  }                                                                                                \
  Handlers<Handler> Name##_;

#define STANDIN_SETTING(Name)                                    \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {   \
    if (value == nullptr) return E_POINTER;                      \
    *value = values_.value(#Name, true) ? TRUE : FALSE;          \
    return S_OK;                                                 \
  }                                                              \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {    \
    values_[#Name] = value != FALSE;                             \
    record({{"call", "put_" #Name}, {"value", value != FALSE}}); \
    return S_OK;                                                 \
  }

class Settings final : public Com<StubICoreWebView2Settings> {
 public:
  Settings() : Com(IID_ICoreWebView2Settings, "ICoreWebView2Settings") {}
  STANDIN_SETTING(IsScriptEnabled)
  STANDIN_SETTING(IsWebMessageEnabled)
  STANDIN_SETTING(AreDefaultScriptDialogsEnabled)
  STANDIN_SETTING(IsStatusBarEnabled)
  STANDIN_SETTING(AreDevToolsEnabled)
  STANDIN_SETTING(AreDefaultContextMenusEnabled)
  STANDIN_SETTING(AreHostObjectsAllowed)
  STANDIN_SETTING(IsZoomControlEnabled)
  STANDIN_SETTING(IsBuiltInErrorPageEnabled)

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

class NavigationStartingArgs final : public Com<StubICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationStartingArgs(const nlohmann::json& event)
      : Com(IID_ICoreWebView2NavigationStartingEventArgs, "NavigationStartingEventArgs"),
        uri_(utf16(event.value("uri", ""))),
        user_initiated_(event.value("user_initiated", false)),
        redirected_(event.value("redirected", false)),
        navigation_id_(event.value("navigation_id", UINT64{1})) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return answer_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return answer_flag(user_initiated_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    return answer_flag(redirected_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override { return answer_flag(cancel, value); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) return E_POINTER;
    *id = navigation_id_;
    return S_OK;
  }
  bool cancel = false;

 private:
  const std::wstring uri_;
  const bool user_initiated_, redirected_;
  const UINT64 navigation_id_;
};

class NavigationCompletedArgs final : public Com<StubICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit NavigationCompletedArgs(const nlohmann::json& event)
      : Com(IID_ICoreWebView2NavigationCompletedEventArgs, "NavigationCompletedEventArgs"),
        success_(event.value("success", true)),
        status_(event.value("web_error_status", 0)),
        navigation_id_(event.value("navigation_id", UINT64{1})) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    return answer_flag(success_, value);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) return E_POINTER;
    *id = navigation_id_;
    return S_OK;
  }

 private:
  const bool success_;
  const int status_;
  const UINT64 navigation_id_;
};

class NewWindowArgs final : public Com<StubICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(const nlohmann::json& event)
      : Com(IID_ICoreWebView2NewWindowRequestedEventArgs, "NewWindowRequestedEventArgs"),
        uri_(utf16(event.value("uri", ""))),
        user_initiated_(event.value("user_initiated", false)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return answer_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return answer_flag(user_initiated_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    return answer_flag(handled, value);
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    new_window = window != nullptr;
    return S_OK;
  }
  bool handled = false, new_window = false;

 private:
  const std::wstring uri_;
  const bool user_initiated_;
};

class WebMessageArgs final : public Com<StubICoreWebView2WebMessageReceivedEventArgs> {
 public:
  explicit WebMessageArgs(const nlohmann::json& event)
      : Com(IID_ICoreWebView2WebMessageReceivedEventArgs, "WebMessageReceivedEventArgs"),
        source_(utf16(event.value("source", ""))),
        json_(utf16(event.value("json", "null"))),
        is_string_(event.contains("string")),
        string_(utf16(event.value("string", ""))) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    return answer_text(source_, value);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    return answer_text(json_, value);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (!is_string_) return E_INVALIDARG;  // as the runtime answers for a message of no string
    return answer_text(string_, value);
  }

 private:
  const std::wstring source_, json_;
  const bool is_string_;
  const std::wstring string_;
};

class PermissionArgs final : public Com<StubICoreWebView2PermissionRequestedEventArgs> {
 public:
  explicit PermissionArgs(const nlohmann::json& event)
      : Com(IID_ICoreWebView2PermissionRequestedEventArgs, "PermissionRequestedEventArgs"),
        uri_(utf16(event.value("uri", ""))),
        kind_(event.value("kind", 0)),
        user_initiated_(event.value("user_initiated", false)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return answer_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return answer_flag(user_initiated_, value);
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<COREWEBVIEW2_PERMISSION_STATE>(state);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = static_cast<int>(value);
    return S_OK;
  }
  int state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

 private:
  const std::wstring uri_;
  const int kind_;
  const bool user_initiated_;
};

class ProcessFailedArgs final : public Com<StubICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(const nlohmann::json& event)
      : Com(IID_ICoreWebView2ProcessFailedEventArgs, "ProcessFailedEventArgs"),
        kind_(event.value("kind", 0)) {}
  HRESULT STDMETHODCALLTYPE
  get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_);
    return S_OK;
  }

 private:
  const int kind_;
};

class WebView;
WebView* current_web_view = nullptr;  // the last one created, while it lives

class WebView final : public Com<StubICoreWebView2> {
 public:
  WebView() : Com(IID_ICoreWebView2, "ICoreWebView2") { current_web_view = this; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    if (out == nullptr) return E_POINTER;
    settings_->AddRef();
    *out = settings_.object;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return answer_text(source_, uri); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    record({{"call", "Navigate"}, {"uri", utf8(uri)}});
    source_ = uri == nullptr ? L"" : uri;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    record({{"call", "NavigateToString"}, {"html", utf8(html)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    const std::wstring id = std::to_wstring(++scripts_);
    record({{"call", "AddScriptToExecuteOnDocumentCreated"},
            {"script", utf8(script)},
            {"id", utf8(id.c_str())}});
    if (handler != nullptr) {
      handler->AddRef();
      post([handler, id] {
        handler->Invoke(S_OK, id.c_str());
        handler->Release();
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    record({{"call", "RemoveScriptToExecuteOnDocumentCreated"}, {"id", utf8(id)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    record({{"call", "ExecuteScript"}, {"script", utf8(script)}});
    if (handler != nullptr) {
      handler->AddRef();
      post([handler] {
        handler->Invoke(S_OK, L"null");
        handler->Release();
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    record({{"call", "Reload"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    record({{"call", "Stop"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record({{"call", "PostWebMessageAsJson"}, {"json", utf8(json)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    record({{"call", "PostWebMessageAsString"}, {"string", utf8(text)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    record({{"call", "AddWebResourceRequestedFilter"},
            {"uri", utf8(uri)},
            {"context", static_cast<int>(context)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    record({{"call", "RemoveWebResourceRequestedFilter"},
            {"uri", utf8(uri)},
            {"context", static_cast<int>(context)}});
    return S_OK;
  }

  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  STANDIN_EVENT(ContainsFullScreenElementChanged,
                ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

  nlohmann::json fire(const nlohmann::json& event) {
    const std::string name = event.value("fire", "");
    if (name == "NavigationStarting" || name == "FrameNavigationStarting") {
      Owned args(new NavigationStartingArgs(event));
      invoke_all(name == "NavigationStarting" ? NavigationStarting_ : FrameNavigationStarting_,
                 static_cast<ICoreWebView2*>(this), args.object);
      return {{"cancel", args->cancel}};
    }
    if (name == "NavigationCompleted" || name == "FrameNavigationCompleted") {
      Owned args(new NavigationCompletedArgs(event));
      invoke_all(name == "NavigationCompleted" ? NavigationCompleted_ : FrameNavigationCompleted_,
                 static_cast<ICoreWebView2*>(this), args.object);
      return nlohmann::json::object();
    }
    if (name == "NewWindowRequested") {
      Owned args(new NewWindowArgs(event));
      invoke_all(NewWindowRequested_, static_cast<ICoreWebView2*>(this), args.object);
      return {{"handled", args->handled}, {"new_window", args->new_window}};
    }
    if (name == "WebMessageReceived") {
      Owned args(new WebMessageArgs(event));
      invoke_all(WebMessageReceived_, static_cast<ICoreWebView2*>(this), args.object);
      return nlohmann::json::object();
    }
    if (name == "ContentLoading") {
      // A new top document begins; no handler here reads the arguments.
      invoke_all(ContentLoading_, static_cast<ICoreWebView2*>(this),
                 static_cast<ICoreWebView2ContentLoadingEventArgs*>(nullptr));
      return nlohmann::json::object();
    }
    if (name == "PermissionRequested") {
      Owned args(new PermissionArgs(event));
      invoke_all(PermissionRequested_, static_cast<ICoreWebView2*>(this), args.object);
      return {{"state", args->state}};
    }
    if (name == "ProcessFailed") {
      Owned args(new ProcessFailedArgs(event));
      invoke_all(ProcessFailed_, static_cast<ICoreWebView2*>(this), args.object);
      return nlohmann::json::object();
    }
    return {{"error", "the stand-in cannot fire " + name}};
  }

 private:
  ~WebView() override {
    if (current_web_view == this) current_web_view = nullptr;
  }

  Owned<Settings> settings_{new Settings()};
  std::wstring source_ = L"about:blank";
  int scripts_ = 0;
};

class Controller final : public Com<StubICoreWebView2Controller> {
 public:
  explicit Controller(HWND parent)
      : Com(IID_ICoreWebView2Controller, "ICoreWebView2Controller"), parent_(parent) {}

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) override {
    return answer_flag(visible_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    visible_ = value != FALSE;
    record({{"call", "put_IsVisible"}, {"value", visible_}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    if (bounds == nullptr) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    bounds_ = bounds;
    record({{"call", "put_Bounds"},
            {"value", {bounds.left, bounds.top, bounds.right, bounds.bottom}}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    record({{"call", "NotifyParentWindowPositionChanged"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    record({{"call", "Close"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    if (out == nullptr) return E_POINTER;
    web_view_->AddRef();
    *out = web_view_.object;
    return S_OK;
  }

 private:
  const HWND parent_;
  bool visible_ = true;
  RECT bounds_{};
  Owned<WebView> web_view_{new WebView()};
};

class Environment final : public Com<StubICoreWebView2Environment> {
 public:
  Environment() : Com(IID_ICoreWebView2Environment, "ICoreWebView2Environment") {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    record({{"call", "CreateCoreWebView2Controller"},
            {"parent_is_window", IsWindow(parent) != FALSE}});
    if (handler == nullptr) return E_POINTER;
    const HRESULT result = configured_result("controller_result");
    handler->AddRef();
    post([handler, parent, result] {
      if (FAILED(result)) {
        handler->Invoke(result, nullptr);
      } else {
        Owned controller(new Controller(parent));
        handler->Invoke(S_OK, controller.object);
      }
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    return answer_text(utf16(settings().value("version", "")), version);
  }
};

}  // namespace

HRESULT unimplemented(const char* method) {
  record({{"call", method}, {"unimplemented", true}});
  return E_NOTIMPL;
}

void configure(const nlohmann::json& values) {
  for (auto& [key, value] : values.items()) settings()[key] = value;
}
const nlohmann::json& configuration() { return settings(); }

HRESULT create_environment(PCWSTR user_data_folder, IUnknown* completed) {
  record({{"call", "CreateCoreWebView2EnvironmentWithOptions"},
          {"user_data_folder", utf8(user_data_folder)}});
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler = nullptr;
  if (completed == nullptr || FAILED(completed->QueryInterface(
                                  IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                  reinterpret_cast<void**>(&handler))))
    return E_POINTER;
  const HRESULT result = configured_result("environment_result");
  post([handler, result] {
    if (FAILED(result)) {
      handler->Invoke(result, nullptr);
    } else {
      Owned environment(new Environment());
      handler->Invoke(S_OK, environment.object);
    }
    handler->Release();
  });
  return S_OK;
}

HRESULT available_version(LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = nullptr;
  const std::string text = settings().value("version", "");
  // As the loader answers where no runtime is installed.
  if (text.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *version = co_task_copy(utf16(text));
  return S_OK;
}

nlohmann::json fire(const nlohmann::json& event) {
  if (current_web_view == nullptr) return {{"error", "no web view"}};
  nlohmann::json reply = current_web_view->fire(event);
  record({{"fired", event}, {"reply", reply}});
  return reply;
}

}  // namespace standin
