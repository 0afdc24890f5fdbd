/*
 * Follows the downloads started from one window's view and decides whether they run and where they
 * are written. A started download gets a record attached to it, then the policy judges its
 * request; a refused one is cancelled with a warning. For an allowed one the engine writes to a
 * partial file, and the finished signal puts that file in place and tells the user. The ended flag
 * links the handlers: with it set before a cancel, the failure signal that follows shows no second
 * notice.
 */
#include "gtk/download_guard.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <set>
#include <utility>

#include "core/download_name.hpp"
#include "core/download_notice.hpp"
#include "gtk/injected_scripts.hpp"
#include "posix/download_file.hpp"
#include "shell/core/url.hpp"
#include "shell/posix/user_folders.hpp"

namespace shell {

// One download of the window, tied to its WebKitDownload (it goes with it).
struct DownloadGuard::Transfer {
  WebKitDownload* download = nullptr;
  std::weak_ptr<WindowNotice> notice;
  // Weak, like the notice, because the engine's download object can outlive the guard; the
  // destructor then finds no set to leave.
  std::weak_ptr<std::set<Transfer*>> live;  // the guard's downloads under way
  // Empty until the destination is decided, and again once the transfer has failed or been placed.
  std::optional<DownloadFile> file;
  std::string name;
  bool ended = false;  // refused, failed or placed: nothing more to do

  ~Transfer() {
    if (auto under_way = live.lock()) under_way->erase(this);
  }

  void tell(GtkMessageType type, const std::string& text) const {
    if (auto shown = notice.lock()) shown->show(type, text);
  }
  void fail(const std::string& reason) {
    // Set first, so that the "failed" signal of a cancel made after this call finds the transfer
    // ended and does not report it again.
    ended = true;
    file.reset();  // removes what was written
    tell(GTK_MESSAGE_ERROR, download_failed_text(name, reason));
  }
};

namespace {

using Transfer = DownloadGuard::Transfer;

constexpr char kTransferKey[] = "shell-download-transfer";
// The isolated world of the download attribute's guard.
constexpr char kScriptWorld[] = "shell-download-attribute";

Transfer* transfer_of(WebKitDownload* download) {
  return static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), kTransferKey));
}

// Returns TRUE on every path, which stops the signal there, so no default handler picks a
// destination of its own.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  Transfer* transfer = transfer_of(download);
  if (transfer == nullptr || transfer->ended) return TRUE;
  try {
    transfer->name = clean_download_name(suggested != nullptr ? suggested : "");
    Result<std::string> folder = download_folder();
    if (!folder) {
      transfer->fail(folder.error());
      webkit_download_cancel(download);
      return TRUE;
    }
    Result<DownloadFile> file = DownloadFile::begin(folder.value(), transfer->name);
    if (!file) {
      transfer->fail(file.error());
      webkit_download_cancel(download);
      return TRUE;
    }
    transfer->file.emplace(std::move(file).value());
    // The engine is given the partial path, not the final name; `on_finished` puts the file in
    // place once it is whole.
    gchar* uri = g_filename_to_uri(transfer->file->partial_path().c_str(), nullptr, nullptr);
    if (uri == nullptr) {
      transfer->fail("");
      webkit_download_cancel(download);
      return TRUE;
    }
    // With overwriting off, a file already at that path makes the download fail instead of being
    // replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } catch (...) {
    // No notice here: building its text could throw again, and an exception must not pass into
    // GLib's C code.
    transfer->ended = true;
    transfer->file.reset();
    webkit_download_cancel(download);
  }
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  Transfer* transfer = transfer_of(download);
  if (transfer == nullptr) return;
  if (transfer->ended) {
    // Stopped as the window went: the engine has now removed its file.
    if (transfer->file) transfer->file.reset();
    return;
  }
  try {
    transfer->fail(error != nullptr ? error->message : "");
  } catch (...) {
    transfer->file.reset();
  }
}

void on_finished(WebKitDownload* download, gpointer) {
  // Also emitted after "failed".
  Transfer* transfer = transfer_of(download);
  // After a failure the ended flag is set, so the "finished" that follows stops here and nothing
  // is placed.
  if (transfer == nullptr || transfer->ended || !transfer->file) return;
  try {
    Result<std::string> placed = transfer->file->finish();
    if (!placed) {
      transfer->fail(placed.error());
      return;
    }
    transfer->ended = true;
    transfer->tell(GTK_MESSAGE_INFO, download_saved_text(placed.value(), transfer->file->folder()));
    // Released only now, because the notice text above still reads the folder from it.
    transfer->file.reset();
  } catch (...) {
    transfer->ended = true;
    transfer->file.reset();
  }
}

}  // namespace

DownloadGuard::DownloadGuard(const PagePolicy& policy, std::shared_ptr<WindowNotice> notice)
    : policy_(policy), notice_(std::move(notice)), live_(std::make_shared<std::set<Transfer*>>()) {}

DownloadGuard::~DownloadGuard() { disconnect(); }

void DownloadGuard::add_scripts(WebKitUserContentManager* scripts) {
  injected::add_to_every_frame(
      scripts, injected::call(injected::download_attribute_guard_js(), nlohmann::json::object()),
      kScriptWorld);
}

void DownloadGuard::connect(WebKitWebContext* web_context, WebKitWebView* view) {
  web_context_ = web_context;
  view_ = view;
  // The signal belongs to the context, which several views may share, so the handler compares the
  // download's view with this one.
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), this);
}

void DownloadGuard::disconnect() {
  // The window goes, and the program with it: what is under way stops and leaves nothing.
  for (Transfer* transfer : std::set<Transfer*>(*live_)) {
    if (transfer->ended) continue;
    // Marked before the cancel, so that `on_failed` releases the file without showing a failure
    // notice for a window that is closing.
    transfer->ended = true;
    webkit_download_cancel(transfer->download);
    if (transfer->file) transfer->file->discard();
  }
  live_->clear();
  if (web_context_ != nullptr) g_signal_handlers_disconnect_by_data(web_context_, this);
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  web_context_ = nullptr;
  view_ = nullptr;
}

bool DownloadGuard::allowed(WebKitDownload* download) const {
  WebKitURIRequest* request = webkit_download_get_request(download);
  if (request == nullptr) return false;
  const char* address = webkit_uri_request_get_uri(request);
  DownloadAsked asked;
  // A missing address is passed on as empty text and left to the policy to judge, while a missing
  // request is refused above.
  asked.address = address != nullptr ? address : "";
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
    if (const char* destination = soup_message_headers_get_one(headers, "Sec-Fetch-Dest"))
      asked.fetch_destination = destination;
  }
  return policy_.download_allowed(asked);
}

void DownloadGuard::refuse() const { notice_->show(GTK_MESSAGE_WARNING, download_refused_text()); }

void DownloadGuard::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                        gpointer self) {
  auto* guard = static_cast<DownloadGuard*>(self);
  if (webkit_download_get_web_view(download) != guard->view_) return;  // another window's
  try {
    auto* transfer = new Transfer;
    transfer->download = download;
    transfer->notice = guard->notice_;
    transfer->live = guard->live_;
    // The download now owns the record and deletes it when it is itself destroyed, so the handlers
    // can fetch it by key.
    g_object_set_data_full(G_OBJECT(download), kTransferKey, transfer,
                           [](gpointer data) { delete static_cast<Transfer*>(data); });
    // These handlers carry no user data, so `disconnect`, which removes handlers by `this`, leaves
    // them connected and `on_failed` still runs for a download it cancelled.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
    if (!guard->allowed(download)) {
      transfer->ended = true;
      webkit_download_cancel(download);
      guard->refuse();
      return;
    }
    // Only an allowed download enters the set, so `disconnect` does not cancel a refused one a
    // second time.
    guard->live_->insert(transfer);
  } catch (...) {
    webkit_download_cancel(download);
  }
}

}  // namespace shell
