/*
 * Turns the WebView2 events of one web view into questions to the page policy and carries out the
 * actions it answers with. connect subscribes the handlers; each gathers what the runtime tells of
 * an event, asks the policy and hands the answer to carry_out, which loads, reloads, plans a try
 * or calls the new-window hook. A planned try returns through a thread timer to the policy.
 * Document requests are checked once more in resource_requested, which also serves the local
 * content. connect must come before start, since loads do nothing without a view.
 */
#if SHELL_WEBVIEW2

#include "win32_ui/page_feed.hpp"

#include <nlohmann/json.hpp>

#include <shlwapi.h>

#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "shell/webview2/environment.hpp"
#include "shell/win32/utf16.hpp"

namespace shell {

namespace {

using webview2::ComPtr;
using webview2::EventRegistration;

// Monotonic microseconds, as the policy counts.
std::int64_t now() {
  LARGE_INTEGER count{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  // Whole seconds and the remainder are scaled apart, because the full count times 1,000,000 could
  // overflow 64 bits. At a frequency of 10,000,000, a count of 25,000,050 gives 2,000,000 +
  // 500,005 = 2,500,005.
  return static_cast<std::int64_t>(count.QuadPart / frequency.QuadPart * 1'000'000 +
                                   count.QuadPart % frequency.QuadPart * 1'000'000 /
                                       frequency.QuadPart);
}

LoadErrorKind fault_of(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  // Several statuses share one kind; a status not listed, among them one a newer runtime may add,
  // becomes Failed.
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID: return LoadErrorKind::Tls;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED: return LoadErrorKind::HostNotFound;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT: return LoadErrorKind::Refused;
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE: return LoadErrorKind::Offline;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET: return LoadErrorKind::Reset;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT: return LoadErrorKind::TimedOut;
    default: return LoadErrorKind::Failed;
  }
}

// What the error page shows as the fault's detail.
std::string fault_text(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  // Indexed by the numeric value of the status, so the order must follow the WebView2 enumeration
  // from zero: 7, the timeout, gives "timed out".
  static constexpr const char* kTexts[] = {
      "unknown error",
      "certificate issued for another host",
      "certificate expired",
      "client certificate rejected",
      "certificate revoked",
      "certificate invalid",
      "server unreachable",
      "timed out",
      "invalid server response",
      "connection aborted",
      "connection reset",
      "disconnected",
      "cannot connect",
      "host name not resolved",
      "cancelled",
      "redirect failed",
      "unexpected error",
      "authentication required",
      "proxy authentication required",
  };
  const auto index = static_cast<std::size_t>(status);
  // A value past the table gets its number instead, so 19 gives "error 19"; a negative one turns
  // into a huge index and goes the same way.
  if (index < std::size(kTexts)) return kTexts[index];
  return "error " + std::to_string(static_cast<int>(status));
}

// Reads one yes-or-no property through a pointer to its getter; a getter that fails counts as no.
bool flag(HRESULT (STDMETHODCALLTYPE ICoreWebView2NavigationStartingEventArgs::*get)(BOOL*),
          ICoreWebView2NavigationStartingEventArgs* args) {
  BOOL value = FALSE;
  return SUCCEEDED((args->*get)(&value)) && value != FALSE;
}

}  // namespace

namespace {

// The feeds whose try is planned, by their timer: a thread's timer carries no data of its own.
std::map<UINT_PTR, PageFeed*>& planned_tries() {
  // Shared by the feeds without a lock: planning, cancelling and firing have to happen on the one
  // thread that owns the timers and runs their message loop.
  static std::map<UINT_PTR, PageFeed*> feeds;
  return feeds;
}

}  // namespace

PageFeed::PageFeed(PagePolicy& policy, std::string window_label, NewWindowHook open_elsewhere,
                   std::string local_scheme, const LocalContent* local_content)
    : policy_(policy),
      window_label_(std::move(window_label)),
      open_elsewhere_(std::move(open_elsewhere)),
      local_scheme_(std::move(local_scheme)),
      local_content_(local_content) {}

// The handlers and the planned try hold a bare pointer to this feed, so both must be gone before
// it is.
PageFeed::~PageFeed() { disconnect(); }

Result<void> PageFeed::connect(ComPtr<ICoreWebView2Environment> environment,
                               ComPtr<ICoreWebView2> view) {
  environment_ = std::move(environment);
  view_ = std::move(view);
  // Stores each registration as soon as it is made. The steps below run only while `kept` holds,
  // so the first failure skips the rest and is the one returned.
  auto keep = [this](Result<EventRegistration> registration) -> Result<void> {
    SHELL_RETURN_IF_FAILED(registration);
    registrations_.push_back(std::move(registration.value()));
    return success();
  };
  ICoreWebView2* v = view_.Get();
  Result<void> kept = keep(webview2::subscribe(
      v, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
      IID_ICoreWebView2NavigationStartingEventHandler, "judging a navigation",
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        navigation_starting(args, true);
      }));
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_FrameNavigationStarting,
        &ICoreWebView2::remove_FrameNavigationStarting,
        IID_ICoreWebView2NavigationStartingEventHandler, "judging a frame's navigation",
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          navigation_starting(args, false);
        }));
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
        IID_ICoreWebView2ContentLoadingEventHandler, "recording the page",
        [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) { content_loading(); }));
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
        IID_ICoreWebView2NavigationCompletedEventHandler, "a navigation's end",
        [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
          navigation_completed(args);
        }));
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
        IID_ICoreWebView2ProcessFailedEventHandler, "the web process's end",
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
          process_failed(args);
        }));
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
        IID_ICoreWebView2NewWindowRequestedEventHandler, "a request for a new window",
        [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          new_window_requested(args);
        }));
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
        IID_ICoreWebView2PermissionRequestedEventHandler, "a permission request",
        [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
          permission_requested(args);
        }));
  // The runtime may begin a document's request while it asks about the navigation: every
  // document request comes here first, and one of a navigation not let go ahead is answered
  // here and never sent.
  if (kept)
    kept = keep(webview2::subscribe(
        v, &ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
        IID_ICoreWebView2WebResourceRequestedEventHandler, "a document's request",
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          resource_requested(args);
        }));
  // The runtime raises WebResourceRequested only for addresses that match a filter; without this
  // one the handler above would see no document at all.
  if (kept &&
      FAILED(v->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT)))
    kept = fail("the documents' requests cannot be watched");
  // The local content is served here, whatever asks for it.
  const std::wstring local = win32::to_utf16(local_scheme_ + "://*");
  if (kept && local_content_ != nullptr &&
      FAILED(
          v->AddWebResourceRequestedFilter(local.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)))
    kept = fail("the local content cannot be served");
  // Undoes the registrations already made, so a failed connect leaves no handler behind.
  if (!kept) disconnect();
  return kept;
}

// Can be called again without effect: there is then no timer to cancel and the rest is already
// empty. Afterwards load actions are ignored and respond returns false.
void PageFeed::disconnect() {
  cancel_try();
  registrations_.clear();
  view_.Reset();
  environment_.Reset();
}

void PageFeed::start() { carry_out(policy_.start(now())); }

// Gives an empty string when there is no view or its address cannot be read, so callers pass the
// policy an empty address in those cases.
std::string PageFeed::view_address() const {
  if (!view_) return "";
  Result<std::string> source =
      webview2::read_text(view_.Get(), &ICoreWebView2::get_Source, "the view's address");
  return source ? *source : "";
}

void PageFeed::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args,
                                   bool top_document) {
  Result<std::string> address = webview2::read_text(
      args, &ICoreWebView2NavigationStartingEventArgs::get_Uri, "a navigation's address");
  if (!address) {
    // An address that cannot be read cannot be judged: nothing of it starts.
    args->put_Cancel(TRUE);
    return;
  }
  NavigationAsked event;
  event.address = *address;
  event.view_address = view_address();
  event.top_document = top_document;
  event.redirect = flag(&ICoreWebView2NavigationStartingEventArgs::get_IsRedirected, args);
  event.user_gesture = flag(&ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated, args);
  // The kind of navigation comes from a later interface that an older runtime may lack;
  // back_forward and reload then keep their initial values.
  ComPtr<ICoreWebView2NavigationStartingEventArgs3> kind_args;
  if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NavigationStartingEventArgs3,
                                     reinterpret_cast<void**>(kind_args.GetAddressOf()))) &&
      kind_args) {
    COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
    if (SUCCEEDED(kind_args->get_NavigationKind(&kind))) {
      event.back_forward = kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD;
      event.reload = kind == COREWEBVIEW2_NAVIGATION_KIND_RELOAD;
    }
  }
  const PageAnswer answer = policy_.navigation_asked(event, now());
  if (answer.verdict == Verdict::Refuse) {
    // Cancelling makes the runtime report the navigation's end as cancelled, which
    // navigation_completed passes on as deliberate and not as a fault.
    args->put_Cancel(TRUE);
  } else if (top_document) {
    UINT64 id = 0;
    if (SUCCEEDED(args->get_NavigationId(&id))) {
      // Bounds the list when ends go unreported: with 16 entries held, the oldest goes before the
      // new one is added. A navigation whose entry was dropped falls back to the view's address if
      // it fails.
      if (navigations_.size() >= 16) navigations_.erase(navigations_.begin());
      navigations_.emplace_back(id, event.address);
    }
  }
  // Runs for a refusal too, since the actions are separate from the verdict.
  carry_out(answer);
}

void PageFeed::content_loading() {
  // The policy hears of the start before the commit. The address is read from the view, which
  // already names the new document when its content begins to load.
  policy_.load_started();
  carry_out(policy_.committed(view_address(), now()));
}

void PageFeed::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  std::optional<std::string> address;
  if (SUCCEEDED(args->get_NavigationId(&id))) {
    for (auto it = navigations_.begin(); it != navigations_.end(); ++it) {
      // Taken out on success as well as on failure, so a finished navigation does not use up one
      // of the 16 places.
      if (it->first != id) continue;
      address = std::move(it->second);
      navigations_.erase(it);
      break;
    }
  }
  BOOL succeeded = FALSE;
  if (SUCCEEDED(args->get_IsSuccess(&succeeded)) && succeeded != FALSE) {
    policy_.load_finished();
    return;
  }
  // Stays at unknown when the status cannot be read, which then counts as a fault of kind Failed
  // with the text "unknown error".
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  (void)args->get_WebErrorStatus(&status);
  LoadFailed event;
  event.address = address ? *address : view_address();
  // A cancelled load, such as one refused in navigation_starting or overtaken by another, and one
  // that wants credentials are no network faults, so no LoadError goes with them.
  if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED ||
      status == COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED) {
    event.failure = LoadFailure::Deliberate;
  } else {
    event.failure = LoadFailure::Fault;
    event.error = LoadError{fault_of(status), fault_text(status)};
  }
  carry_out(policy_.load_failed(event, now()));
}

void PageFeed::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  // The starting value counts a failure whose kind cannot be read as the end of the page's
  // process, so the policy still hears of it.
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  (void)args->get_ProcessFailedKind(&kind);
  // Only the page's own process is the page's: the others' ends are the runtime's to mend.
  if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
      kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
    return;
  ProcessEnded event;
  event.view_address = view_address();
  carry_out(policy_.process_ended(event, now()));
}

void PageFeed::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Never a window of the runtime's own, whatever follows.
  args->put_Handled(TRUE);
  Result<std::string> address = webview2::read_text(
      args, &ICoreWebView2NewWindowRequestedEventArgs::get_Uri, "a new window's address");
  if (!address) return;
  NewWindowAsked event;
  event.address = *address;
  BOOL gesture = FALSE;
  // A request whose origin cannot be read counts as made without the user.
  event.user_gesture = SUCCEEDED(args->get_IsUserInitiated(&gesture)) && gesture != FALSE;
  // The document that asked, as the runtime names it (never a header the page wrote); without
  // it the request's source is unknown.
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs3> frame_args;
  ComPtr<ICoreWebView2FrameInfo> frame;
  if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs3,
                                     reinterpret_cast<void**>(frame_args.GetAddressOf()))) &&
      frame_args && SUCCEEDED(frame_args->get_OriginalSourceFrameInfo(&frame)) && frame) {
    if (Result<std::string> source = webview2::read_text(
            frame.Get(), &ICoreWebView2FrameInfo::get_Source, "a frame's address"))
      event.referer = *source;
  }
  carry_out(policy_.new_window_asked(event, now()));
}

void PageFeed::permission_requested(ICoreWebView2PermissionRequestedEventArgs* args) {
  // No question is put to the user in this window yet: every request is refused.
  args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

void PageFeed::resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  (void)args->get_ResourceContext(&context);
  const bool document = context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  // Stays empty when the address cannot be read; a document request without an address is refused
  // below.
  std::optional<std::string> address;
  if (SUCCEEDED(args->get_Request(&request)) && request) {
    if (Result<std::string> uri = webview2::read_text(
            request.Get(), &ICoreWebView2WebResourceRequest::get_Uri, "a request's address"))
      address = std::move(*uri);
  }
  const std::string local_prefix = local_scheme_ + "://";
  const bool local = address && address->rfind(local_prefix, 0) == 0;
  // A document only for a navigation the policy let go ahead (the local content's pages, the
  // program's own loads, among them); what local pages load, only while a local page is the
  // top document.
  const bool allowed = document ? address && policy_.document_request_allowed(*address, now())
                                : !local || policy_.page().address.rfind(local_prefix, 0) == 0;
  // Must come before the local content is served, so that a page of another origin on top cannot
  // load local resources into itself.
  if (!allowed) {
    // An empty refusal of the program's own: nothing leaves for the address.
    if (!respond(args, 403, "", "text/plain"))
      std::fprintf(stderr, "a request the page policy refused could not be stopped\n");
    return;
  }
  // Leaving without a response lets the runtime fetch the allowed address itself.
  if (!local) return;
  // The address is known to be there, since `local` holds only with one. Content is served for the
  // host "localhost" alone; another host, an address that does not parse or a feed without local
  // content ends in the 404 below.
  std::optional<Url> url = Url::parse(*address);
  Result<LocalContent::Response> page =
      local_content_ != nullptr && url && url->hostname() == "localhost"
          ? local_content_->serve(url->pathname())
          : Result<LocalContent::Response>(fail("no local content at " + *address));
  // The body and its type, nothing else: no content-security policy and no extra header.
  const bool answered = page ? respond(args, 200, page->body, page->content_type)
                             : respond(args, 404, page.error(), "text/plain; charset=utf-8");
  if (!answered) std::fprintf(stderr, "a page of the local content could not be served\n");
}

bool PageFeed::respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status,
                       const std::string& body, const std::string& content_type) {
  // Responses are made by the environment, which is gone after disconnect.
  if (!environment_) return false;
  ComPtr<IStream> stream;
  // SHCreateMemStream copies the bytes, so `body` need not outlive the call. Attach takes over the
  // reference it returns; plain assignment would add a second one and leak the stream.
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                  static_cast<UINT>(body.size())));
  if (!stream) return false;
  // Only 200 and 403 have their own reason; a further status needs one here, or it goes out as
  // "Not Found".
  const wchar_t* reason = status == 200 ? L"OK" : status == 403 ? L"Forbidden" : L"Not Found";
  const std::wstring headers = win32::to_utf16("Content-Type: " + content_type);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  return SUCCEEDED(environment_->CreateWebResourceResponse(stream.Get(), status, reason,
                                                           headers.c_str(), &response)) &&
         response && SUCCEEDED(args->put_Response(response.Get()));
}

void PageFeed::schedule_try(int seconds) {
  // A feed has at most one try planned; a new plan replaces the old one.
  cancel_try();
  // Without a window the system picks the timer's id and returns it, zero on failure. That id is
  // the only link from try_due back to the feed, hence the map.
  try_timer_ = SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000u, try_due);
  if (try_timer_ == 0) {
    std::fprintf(stderr, "the error page's next try could not be planned\n");
    return;
  }
  planned_tries()[try_timer_] = this;
}

void PageFeed::cancel_try() {
  if (try_timer_ == 0) return;
  KillTimer(nullptr, try_timer_);
  // KillTimer does not take back a WM_TIMER already in the queue. With the entry erased, such a
  // late call finds no feed in try_due and does nothing.
  planned_tries().erase(try_timer_);
  try_timer_ = 0;
}

// A C edge: nothing thrown leaves it.
void CALLBACK PageFeed::try_due(HWND, UINT, UINT_PTR timer, DWORD) {
  // A system timer repeats until it is killed, while a plan stands for a single try.
  KillTimer(nullptr, timer);
  auto found = planned_tries().find(timer);
  if (found == planned_tries().end()) return;
  PageFeed* feed = found->second;
  planned_tries().erase(found);
  // The old plan is forgotten before the policy is asked, because its answer may plan the next
  // try. Forgetting it afterwards would lose the new timer's id, and cancel_try could no longer
  // stop it.
  feed->try_timer_ = 0;
  try {
    feed->carry_out(feed->policy_.try_due(now()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the error page's try failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "the error page's try failed\n");
  }
}

void PageFeed::carry_out(const PageAnswer& answer) {
  for (const PageAction& action : answer.actions) carry_out(action);
}

void PageFeed::carry_out(const PageAction& action) {
  using Kind = PageAction::Kind;
  switch (action.kind) {
    case Kind::LoadAsProgram:
    case Kind::LoadAsTopDocument:
      // The load comes back as a NavigationStarting event, so the program's own loads pass through
      // the policy as well.
      if (view_) view_->Navigate(win32::to_utf16(action.address).c_str());
      return;
    case Kind::ReplaceAsProgram:
      if (view_) {
        // Replaces the current history entry, which Navigate would not do. The JSON dump makes the
        // address a quoted script string: a quote inside it becomes \" and cannot end the string
        // early.
        const std::string script =
            "location.replace(" + nlohmann::json(action.address).dump() + ")";
        view_->ExecuteScript(win32::to_utf16(script).c_str(), nullptr);
      }
      return;
    case Kind::Reload:
      if (view_) view_->Reload();
      return;
    // The runtime names the frame of each navigation itself: nothing to tell its processes.
    case Kind::TellPlaced:
    case Kind::TellUnplaced: return;
    case Kind::ScheduleTry: schedule_try(action.seconds); return;
    case Kind::CancelTry: cancel_try(); return;
    case Kind::OpenElsewhere: {
      if (!open_elsewhere_) return;
      // An address that does not parse is dropped without a word, and the hook's own result is not
      // looked at.
      if (std::optional<Url> url = Url::parse(action.address)) {
        NewWindowRequest details;
        details.opener_label = window_label_;
        (void)open_elsewhere_(*url, details);
      }
      return;
    }
    case Kind::DownloadRefused:
      std::fprintf(stderr, "a download of the page was refused\n");
      return;
  }
}

}  // namespace shell

#endif  // SHELL_WEBVIEW2
