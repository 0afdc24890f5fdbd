#include "core/page_policy.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/navigation_protocol.hpp"

namespace shell {

namespace {

using Kind = PageAction::Kind;

bool is_about(std::string_view address) { return address.starts_with("about:"); }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

void add(PageAnswer& answer, Kind kind, std::string address = {}, int seconds = 0) {
  answer.actions.push_back(PageAction{kind, std::move(address), seconds});
}

// Only a request to the network needs holding back: other addresses are not named.
void tell_web_process(PageAnswer& answer, Kind kind, const std::string& address) {
  if (is_web_address(address)) add(answer, kind, address);
}

PageAnswer refused() { return PageAnswer{Verdict::Refuse, {}}; }

}  // namespace

PagePolicy::PagePolicy(PagePolicySettings settings, NavigationRule rule)
    : settings_(std::move(settings)),
      rule_(std::move(rule)),
      kinds_(settings_.start_address, settings_.local_scheme, settings_.error_page) {}

PageAnswer PagePolicy::start(std::int64_t now_us) {
  PageAnswer answer;
  program_load(settings_.start_address, now_us, answer);
  return answer;
}

void PagePolicy::program_load(const std::string& address, std::int64_t now_us, PageAnswer& answer) {
  marks_.announce(address, now_us);
  program_marks_.announce(address, now_us);
  // The error page moves on by replacing itself, so that tries leave no trail of error pages
  // in the window's history.
  add(answer, showing_error_page() ? Kind::ReplaceAsProgram : Kind::LoadAsProgram, address);
}

// ---- The order of the parts, for each event ----

PageAnswer PagePolicy::navigation_asked(const NavigationAsked& event, std::int64_t now_us) {
  PageAnswer answer;
  if (error_page_reload(event, now_us, answer)) return answer;
  if (!guard_navigation(event, now_us, answer)) {
    answer.verdict = Verdict::Refuse;
    return answer;
  }
  if (let_through_.size() == kLetThroughCapacity) let_through_.pop_front();
  let_through_.push_back({event.address, now_us});
  return answer;
}

bool PagePolicy::document_request_allowed(std::string_view address, std::int64_t now_us) const {
  for (const LetThrough& allowed : let_through_) {
    if (now_us - allowed.time_us > kLetThroughUs || now_us < allowed.time_us) continue;
    if (same_document_address(allowed.address, address)) return true;
  }
  return false;
}

PageAnswer PagePolicy::response_asked(const ResponseAsked& event, std::int64_t now_us) {
  if (!guard_response(event)) return refused();
  if (!event.top_document && event.becomes_download) {
    // A frame's download never starts.
    PageAnswer answer = refused();
    add(answer, Kind::DownloadRefused);
    return answer;
  }
  if (has_error_page() && event.top_document && is_unavailable_status(event.status) &&
      is_web_address(event.address)) {
    // The server's own answer is not shown: the error page takes its place.
    PageAnswer answer = refused();
    show_error_page(LoadError{LoadErrorKind::Unavailable, "HTTP " + std::to_string(event.status)},
                    event.address, now_us, answer);
    return answer;
  }
  return {};
}

void PagePolicy::load_started() { page_.loading = true; }

void PagePolicy::load_finished() { page_.loading = false; }

PageAnswer PagePolicy::committed(std::string_view address, std::int64_t now_us) {
  // The address the document was loaded from, its redirects included.
  page_.loading = false;
  page_.address = std::string(address);
  page_.kind = kinds_.kind_of(page_.address);
  PageAnswer answer;
  error_page_committed(answer);
  input_facts_ = InputFacts{};  // a new document has seen no input yet
  guard_committed(now_us, answer);
  return answer;
}

PageAnswer PagePolicy::load_failed(const LoadFailed& event, std::int64_t now_us) {
  page_.loading = event.still_loading;
  // A load the guard stopped is no error to show.
  if (guard_failure(event)) return PageAnswer{Verdict::Handled, {}};
  if (has_error_page() && event.failure == LoadFailure::Fault && is_web_address(event.address)) {
    PageAnswer answer{Verdict::Handled, {}};
    show_error_page(event.error, event.address, now_us, answer);
    return answer;
  }
  return {};
}

PageAnswer PagePolicy::certificate_failed(std::string_view address, std::string detail,
                                          std::int64_t now_us) {
  // No exception is ever made for the certificate: the page does not load.
  if (!has_error_page() || !is_web_address(address)) return {};
  PageAnswer answer{Verdict::Handled, {}};
  show_error_page(LoadError{LoadErrorKind::Tls, std::move(detail)}, address, now_us, answer);
  return answer;
}

PageAnswer PagePolicy::process_ended(const ProcessEnded& event, std::int64_t now_us) {
  PageAnswer answer;
  if (last_recovery_us_ && now_us - *last_recovery_us_ < kCrashQuietUs) {
    // The reload did not cure it: the error page says so and tries again later.
    if (!has_error_page()) return answer;
    const std::string failed =
        showing_error_page() || !is_web_address(event.view_address) ? failed_ : event.view_address;
    if (failed.empty()) return answer;
    show_error_page(
        LoadError{LoadErrorKind::Crashed, event.exceeded_memory ? "the web process exceeded its "
                                                                  "memory limit"
                                                                : "the web process crashed"},
        failed, now_us, answer);
    return answer;
  }
  // Load the page again rather than leave a blank window, but not over and over for a page
  // that kills its process at once.
  last_recovery_us_ = now_us;
  add(answer, Kind::Reload);
  return answer;
}

void PagePolicy::forget_page() { page_ = PageState{}; }

// ---- The top document's isolated world ----

void PagePolicy::navigation_announced(std::string_view address, std::int64_t now_us) {
  marks_.announce(address, now_us);
}

void PagePolicy::top_document_clicked(std::int64_t now_us) {
  new_windows_.top_document_clicked(now_us);
}

void PagePolicy::input_seen(std::string_view facts_json) {
  // Facts that do not read count as input gone elsewhere.
  input_facts_ = InputFacts::parse(facts_json).value_or(InputFacts{false, true});
}

// ---- The navigation guard ----

bool PagePolicy::guard_navigation(const NavigationAsked& event, std::int64_t now_us,
                                  PageAnswer& answer) {
  const std::string& address = event.address;
  NavigationFacts facts;
  facts.address = address;
  facts.redirect = event.redirect;
  facts.view_address = event.view_address;
  facts.top_load_pending = page_.loading;
  bool program_own = false;
  bool top_document = false;
  if (event.top_document) {
    // The engine names the frame: the top document's navigations need no announcement, and
    // the program's own are those it marked.
    top_document = *event.top_document;
    const bool own_start = top_document && !facts.redirect;
    if (own_start) (void)marks_.take(address, now_us);
    program_own = own_start && program_marks_.take(address, now_us);
  } else {
    facts.announced = !facts.redirect && marks_.take(address, now_us);
    program_own = facts.announced && program_marks_.take(address, now_us);
    top_document = is_top_document_navigation(facts);
  }
  if (is_local(address)) {
    // The program's own pages: never a page's way in, whoever asks (the rule is not asked).
    if (!local_allowed(address, program_own)) return false;
    if (top_document) approved_ = address;
    return true;
  }
  if (!top_document && !event.redirect && !web_view_shows(address)) {
    // An address the web view cannot show (the top document does not announce these): its
    // load could only fail, and starting it would end the page's own loads. Nothing starts;
    // the rule decides where a click on it goes.
    if (event.user_gesture) (void)ask(address);
    return false;
  }
  if (!top_document) {
    // A frame's own navigation loads inside the frame. Should it be the top document's after
    // all, the web process holds it back: but not a move through the history, which the top
    // document does not announce either and which would come back as a new load. Its address
    // was shown in the window before; it is judged when its response arrives.
    if (!event.back_forward) tell_web_process(answer, Kind::TellUnplaced, address);
    return true;
  }
  if (!ask(address)) return false;
  approved_ = address;
  tell_web_process(answer, Kind::TellPlaced, address);
  return true;
}

bool PagePolicy::guard_response(const ResponseAsked& event) {
  if (!event.top_document || same_document_address(event.address, approved_)) return true;
  // A load of the top document that was not judged before it started: one a frame started
  // for the top document, or a move through the history.
  const bool allowed = is_local(event.address)   ? local_allowed(event.address, false)
                       : is_about(event.address) ? false  // the top document's own were approved
                                                 : ask(event.address);
  if (allowed) approved_ = event.address;
  return allowed;
}

bool PagePolicy::guard_failure(const LoadFailed& event) {
  // The load the web process held back: the page on screen stays, with no error page.
  if (event.address == navigation_protocol::kHeldBackAddress) return true;
  if (event.failure != LoadFailure::CannotShow) return false;
  // An address the web view cannot show itself that the top document followed without
  // announcing it: the rule decides where it goes. The page on screen stays instead of an
  // error page taking its place and its state with it.
  if (!same_document_address(event.address, approved_)) (void)ask(event.address);
  return true;
}

void PagePolicy::guard_committed(std::int64_t now_us, PageAnswer& answer) {
  if (is_web_address(page_.address)) {
    last_web_page_ = page_.address;
    return;
  }
  // An about: document the top document did not go to itself: a frame's doing. The engine
  // commits it without a response decision and without the web process sending a request,
  // so nothing could stop it before; the page the window had comes back at once.
  if (is_about(page_.address) && !same_document_address(page_.address, approved_) &&
      !last_web_page_.empty())
    program_load(last_web_page_, now_us, answer);
}

PageAnswer PagePolicy::held_back(std::string_view address, std::int64_t now_us) {
  // Only while the top document's load of it is under way: a frame's load of the very
  // address the top document shows is simply stopped.
  PageAnswer answer;
  if (!page_.loading || !ask(address)) return answer;
  // The rule lets it load: load it as the top document's navigation (not the program's: the
  // web process named it).
  marks_.announce(address, now_us);
  add(answer, Kind::LoadAsTopDocument, std::string(address));
  return answer;
}

PageAnswer PagePolicy::new_window_asked(const NewWindowAsked& event, std::int64_t now_us) {
  PageAnswer answer;
  if (!new_windows_.admit(request_source(event.referer, origin_of(page_.address)),
                          event.user_gesture, now_us))
    return answer;
  // A window opened without an address would show about:blank.
  add(answer, Kind::OpenElsewhere, event.address.empty() ? "about:blank" : event.address);
  return answer;
}

bool PagePolicy::is_local(std::string_view address) const {
  std::optional<Url> url = Url::parse(address);
  return url && url->scheme() == kinds_.local_scheme();
}

bool PagePolicy::web_view_shows(std::string_view address) const {
  std::optional<Url> url = Url::parse(address);
  if (!url) return true;  // the web view's own error, as before
  const std::string& scheme = url->scheme();
  return scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "data" ||
         scheme == "about" || scheme == "file" || scheme == kinds_.local_scheme();
}

bool PagePolicy::local_allowed(std::string_view address, bool program_own) const {
  if (program_own) return true;
  // A local page moves on within the local content, and its frames load there.
  if (page_.kind == PageKind::Local || page_.kind == PageKind::ErrorPage) return true;
  return !settings_.page_openable_local.empty() &&
         same_document_address(address, settings_.page_openable_local) &&
         !kinds_.is_error_page(address);
}

bool PagePolicy::ask(std::string_view address) const {
  if (!rule_) return true;
  // An address that does not parse is not put to the rule and does not load.
  std::optional<Url> url = Url::parse(address);
  return url && rule_(*url);
}

// ---- The error page ----

bool PagePolicy::error_page_reload(const NavigationAsked& event, std::int64_t now_us,
                                   PageAnswer& answer) {
  if (!has_error_page() || !showing_error_page() || !event.reload) return false;
  // The error page reloaded (its button, the reload keys): that is a try, now.
  answer.verdict = Verdict::Refuse;
  try_again(now_us, answer);
  return true;
}

void PagePolicy::show_error_page(const LoadError& error, std::string_view failed,
                                 std::int64_t now_us, PageAnswer& answer) {
  ++failures_;
  failed_ = std::string(failed);
  const int delay = retry_delay_seconds(failures_);
  try_planned_ = true;
  add(answer, Kind::ScheduleTry, {}, delay);
  program_load(load_error_address(settings_.error_page, error, delay), now_us, answer);
}

void PagePolicy::try_again(std::int64_t now_us, PageAnswer& answer) {
  if (failed_.empty()) return;
  if (std::exchange(try_planned_, false)) add(answer, Kind::CancelTry);
  // The failed address once; then the start address, which a page cannot choose.
  program_load(failures_ <= 1 ? failed_ : settings_.start_address, now_us, answer);
}

PageAnswer PagePolicy::try_due(std::int64_t now_us) {
  try_planned_ = false;
  PageAnswer answer;
  try_again(now_us, answer);
  return answer;
}

PageAnswer PagePolicy::network_available(std::int64_t now_us) {
  PageAnswer answer;
  try_again(now_us, answer);
  return answer;
}

void PagePolicy::error_page_committed(PageAnswer& answer) {
  if (!has_error_page() || showing_error_page()) return;
  // A page other than the error page is shown: nothing is tried again.
  if (std::exchange(try_planned_, false)) add(answer, Kind::CancelTry);
  failed_.clear();
  failures_ = 0;
}

// ---- Permissions and downloads ----

std::optional<std::string> PagePolicy::permission_asker(std::optional<PermissionKind> kind) const {
  if (!settings_.permission_origin) return std::nullopt;
  return asking_origin(*settings_.permission_origin, page_.address, input_facts_, kind);
}

bool PagePolicy::download_allowed(const DownloadAsked& event) const {
  const std::string& home = kinds_.home_origin();
  if (home == "null") return false;
  // The document on screen must be the window's own site...
  if (page_.kind != PageKind::Home) return false;
  // ... and so must the download's address: the engine keeps a link's download attribute only
  // for an address of the link's own origin, so this refuses the links of other frames.
  if (origin_of(event.address) != home) return false;
  // A frame's load that became a download (should the response decision have let one by).
  return !event.fetch_destination || equals_ignoring_case(*event.fetch_destination, "document");
}

}  // namespace shell
