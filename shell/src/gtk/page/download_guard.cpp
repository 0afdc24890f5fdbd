/*
 * Takes charge of the downloads one web view starts: each is put to the page policy, written to a
 * partial file in the download folder and placed under its final name once complete. A
 * per-download record hangs on the WebKitDownload itself, and the signal handlers find it there.
 * The guard keeps a set of the admitted records so that it can stop them when the window goes. The
 * ended flag ties the paths together: whoever settles a download sets it before cancelling, so the
 * signals that follow stay silent.
 */
#include "gtk/page/download_guard.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/download_name.hpp"
#include "core/download_notice.hpp"
#include "gtk/injected_scripts.hpp"
#include "gtk/signal_connection.hpp"
#include "posix/download_file.hpp"
#include "shell/core/url.hpp"
#include "shell/posix/user_folders.hpp"

namespace shell {

// One download of the window, tied to its WebKitDownload (it goes with it).
struct DownloadGuard::Transfer {
  // Held without a reference: the download owns this record, so a reference back would keep both
  // alive for good.
  WebKitDownload* download = nullptr;
  // Weak, as is the set below, because the engine may keep a download after the window and its
  // guard are gone.
  std::weak_ptr<WindowNotice> notice;
  std::weak_ptr<std::set<Transfer*>> live;  // the guard's downloads under way
  // Empty until a destination has been decided, and again once the file is placed or dropped.
  std::optional<DownloadFile> file;
  std::string name;
  bool ended = false;                         // refused, failed or placed: nothing more to do
  std::vector<SignalConnection> connections;  // the download's own, gone with it

  // Erasing is harmless for a refused download, which was never put in the set.
  ~Transfer() {
    if (auto under_way = live.lock()) under_way->erase(this);
  }

  void tell(GtkMessageType type, const std::string& text) const {
    if (auto shown = notice.lock()) shown->show(type, text);
  }
  // Marks the end first, so that the "failed" signal of a cancel that follows does not show a
  // second notice.
  void fail(const std::string& reason) {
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

// Null for a download that was never taken, so callers check it.
Transfer* transfer_of(WebKitDownload* download) {
  return static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), kTransferKey));
}

void decide_destination(WebKitDownload* download, const char* suggested) {
  Transfer* transfer = transfer_of(download);
  if (transfer == nullptr || transfer->ended) return;
  // Set before the first step that can fail, as the failure notice names the file.
  transfer->name = clean_download_name(suggested != nullptr ? suggested : "");
  Result<std::string> folder = download_folder();
  if (!folder) {
    transfer->fail(folder.error());
    webkit_download_cancel(download);
    return;
  }
  Result<DownloadFile> file = DownloadFile::begin(folder.value(), transfer->name);
  if (!file) {
    transfer->fail(file.error());
    webkit_download_cancel(download);
    return;
  }
  // The record owns the file from here, so each later failure path can remove it by resetting the
  // field.
  transfer->file.emplace(std::move(file).value());
  g_autofree gchar* uri =
      g_filename_to_uri(transfer->file->partial_path().c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    transfer->fail("");
    webkit_download_cancel(download);
    return;
  }
  // Makes the engine fail rather than write over a file already at the partial path.
  webkit_download_set_allow_overwrite(download, FALSE);
  // The engine writes to the partial path; the final name comes only with finish(), after the last
  // byte.
  webkit_download_set_destination(download, uri);
}

// What goes wrong while a download is judged or placed: it stops and leaves nothing.
void abandon(WebKitDownload* download) {
  if (Transfer* transfer = transfer_of(download)) {
    transfer->ended = true;
    transfer->file.reset();
  }
  webkit_download_cancel(download);
}

void failed(WebKitDownload* download, const GError* error) {
  Transfer* transfer = transfer_of(download);
  if (transfer == nullptr) return;
  // A file is still held here only after disconnect(), since the other ways to end a download
  // reset it themselves.
  if (transfer->ended) {
    // Stopped as the window went: the engine has now removed its file.
    if (transfer->file) transfer->file.reset();
    return;
  }
  transfer->fail(error != nullptr ? error->message : "");
}

void finished(WebKitDownload* download) {
  // Also emitted after "failed".
  Transfer* transfer = transfer_of(download);
  // A failed or cancelled download has ended by now, so a partial file is never placed as if it
  // were whole.
  if (transfer == nullptr || transfer->ended || !transfer->file) return;
  Result<std::string> placed = transfer->file->finish();
  if (!placed) {
    transfer->fail(placed.error());
    return;
  }
  transfer->ended = true;
  // The notice reads the folder from the file object, so the reset has to come after it.
  transfer->tell(GTK_MESSAGE_INFO, download_saved_text(placed.value(), transfer->file->folder()));
  transfer->file.reset();
}

// Each connection pairs a handler with a fallback that settles the download without a notice. The
// connections live in the record and so end with it.
void watch(Transfer& transfer) {
  WebKitDownload* download = transfer.download;
  transfer.connections.push_back(connect_signal<gboolean(WebKitDownload*, gchar*)>(
      download, "decide-destination", "placing a download",
      [](WebKitDownload* ours, gchar* suggested) {
        decide_destination(ours, suggested);
        // TRUE marks the signal as handled, so no other handler picks a destination, even where
        // the download was just cancelled.
        return TRUE;
      },
      [](WebKitDownload* ours, gchar*) {
        abandon(ours);
        return TRUE;
      }));
  transfer.connections.push_back(connect_signal<void(WebKitDownload*, GError*)>(
      download, "failed", "a download's failure",
      [](WebKitDownload* ours, GError* error) { failed(ours, error); },
      [](WebKitDownload* ours, GError*) {
        if (Transfer* gone = transfer_of(ours)) gone->file.reset();
      }));
  transfer.connections.push_back(connect_signal<void(WebKitDownload*)>(
      download, "finished", "a download's end", [](WebKitDownload* ours) { finished(ours); },
      [](WebKitDownload* ours) {
        if (Transfer* gone = transfer_of(ours)) {
          gone->ended = true;
          gone->file.reset();
        }
      }));
}

}  // namespace

// The set is shared so that records can hold it weakly: one destroyed after the guard finds it
// expired and skips the erase.
DownloadGuard::DownloadGuard(const PagePolicy& policy, std::shared_ptr<WindowNotice> notice)
    : policy_(policy), notice_(std::move(notice)), live_(std::make_shared<std::set<Transfer*>>()) {}

DownloadGuard::~DownloadGuard() { disconnect(); }

void DownloadGuard::add_scripts(WebKitUserContentManager* scripts) {
  injected::add_to_every_frame(
      scripts, injected::call(injected::download_attribute_guard_js(), nlohmann::json::object()),
      kScriptWorld);
}

// Until this is called, and again after disconnect(), the view is null and take() turns every
// download down.
void DownloadGuard::connect(WebKitWebView* view) { view_ = view; }

// Walks a copy of the set, because a record destroyed meanwhile erases itself from the original.
// Safe to repeat: the second call finds the set empty.
void DownloadGuard::disconnect() {
  // The window goes, and the program with it: what is under way stops and leaves nothing.
  for (Transfer* transfer : std::set<Transfer*>(*live_)) {
    // A settled download stays in the set until its WebKitDownload is destroyed, so finished ones
    // are passed over here.
    if (transfer->ended) continue;
    // Comes before the cancel so that failed() takes its silent branch and shows no notice in a
    // closing window.
    transfer->ended = true;
    webkit_download_cancel(transfer->download);
    if (transfer->file) transfer->file->discard();
  }
  live_->clear();
  view_ = nullptr;
}

// A download without a request is refused outright. A missing Sec-Fetch-Dest header leaves that
// field at its default for the policy to judge.
bool DownloadGuard::allowed(WebKitDownload* download) const {
  WebKitURIRequest* request = webkit_download_get_request(download);
  if (request == nullptr) return false;
  const char* address = webkit_uri_request_get_uri(request);
  DownloadAsked asked;
  asked.address = address != nullptr ? address : "";
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
    if (const char* destination = soup_message_headers_get_one(headers, "Sec-Fetch-Dest"))
      asked.fetch_destination = destination;
  }
  return policy_.download_allowed(asked);
}

void DownloadGuard::refuse() const { notice_->show(GTK_MESSAGE_WARNING, download_refused_text()); }

// True means the download was dealt with here, which includes refusing it; false leaves a download
// of another view to the caller.
bool DownloadGuard::take(WebKitDownload* download) {
  if (view_ == nullptr || webkit_download_get_web_view(download) != view_) return false;
  auto* transfer = new Transfer;
  transfer->download = download;
  transfer->notice = notice_;
  transfer->live = live_;
  // Ownership passes to the download, which deletes the record when it is destroyed. This must
  // precede the signals, whose handlers look the record up by this key.
  g_object_set_data_full(G_OBJECT(download), kTransferKey, transfer,
                         [](gpointer data) { delete static_cast<Transfer*>(data); });
  watch(*transfer);
  if (!allowed(download)) {
    // Set before cancelling, so the user sees the refusal notice and not a failure notice as well.
    transfer->ended = true;
    webkit_download_cancel(download);
    refuse();
    return true;
  }
  // Only admitted downloads enter the set; a refused one is already cancelled and needs no
  // stopping later.
  live_->insert(transfer);
  return true;
}

}  // namespace shell
