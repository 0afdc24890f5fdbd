#pragma once
// Shows the page's notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus), in place of the web engine's own: under
// the application's name and icon, with the page's title and text bounded and cleaned
// (core/desktop_notification.hpp), and without the engine's habit of giving up on every later
// notification when the server takes longer than a moment to answer once.
//
// Activating a notification (the server's default action) brings the window forward, with the
// server's activation token when it sent one, and then tells the page it was clicked. A
// notification the page closes, or that a navigation ends, is taken off the desktop; one the
// server closes is closed for the page too. Signals of anyone but the current owner of the
// server's name are ignored, and so are those about notifications of other programs; when the
// name changes hands (or its owner goes), the notifications the old owner showed are closed for
// the page and their ids forgotten, so that the next owner cannot click them.
//
// A notification that does not reach the desktop is closed for the page, and the error stream
// says "the notification was not shown: <failure text>": the bus's or the server's error, or
// "the session bus closed the connection" once the bus has dropped it (nothing more is sent
// then). Past the pace of core/notification_pace.hpp a notification is closed the same way
// before anything is sent, with the line "the notification was not shown: <kNotificationsTooFast>"
// once for each run of them. The bus connection is the program's (gtk/session_bus.hpp),
// shared with its other windows; whatever becomes of it never ends the program.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/notification_pace.hpp"
#include "gtk/gobject_ref.hpp"
#include "gtk/session_bus.hpp"
#include "gtk/signal_connection.hpp"

namespace shell {

class DesktopNotifications {
 public:
  // Brings the window forward; the token is empty when the server gave none.
  using Present = std::function<void(const std::string& activation_token)>;

  // `app_name`: the name the server shows as the sender; `icon`: the theme icon of the
  // application, which is also its desktop entry's name.
  // `bus`: the program's, which outlives the window.
  DesktopNotifications(SessionBus& bus, std::string app_name, std::string icon, Present present);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // `scripts`: the view's, given the script that keeps a NUL from cutting the page's text.
  void connect(WebKitUserContentManager* scripts, WebKitWebView* view);
  // Nothing of this object runs after it: pending calls are cancelled, signals let go.
  void disconnect();

 private:
  struct Shown {
    GObjectRef<WebKitNotification> page;
    SignalConnection closed;
    std::uint32_t server_id = 0;  // 0 until the server answered
    bool sent = false;            // a Notify call went out for it
    unsigned owner_epoch = 0;     // owner_epoch_ when it went out
    std::string activation_token;
  };
  struct Sending;

  void show(WebKitNotification* notification);
  void page_closed(WebKitNotification* notification);
  void bus_ready(GDBusConnection* bus, const std::string& failure);
  void capabilities(GDBusConnection* bus, GAsyncResult* result);
  void notified(GDBusConnection* bus, GAsyncResult* result, std::uint64_t page_id);
  void send(std::uint64_t page_id);
  void server_ready(const char* failure);
  void owner_changed(const gchar* owner);
  void close_on_server(std::uint32_t server_id) const;
  // Lets go of a notification: its handler disconnected, the reference handed back.
  GObjectRef<WebKitNotification> take(std::uint64_t page_id);
  void signal_received(const gchar* sender, const gchar* member, GVariant* parameters);
  void handle_signal(const gchar* member, GVariant* parameters);
  void clicks_due();

  SessionBus& bus_service_;
  std::string app_name_;
  std::string icon_;
  Present present_;
  SignalConnection show_;
  GObjectRef<GCancellable> cancellable_;
  std::shared_ptr<void> bus_ticket_;
  GObjectRef<GDBusConnection> bus_;
  SignalConnection bus_closed_;
  guint signal_subscription_ = 0;
  guint name_watch_ = 0;
  std::vector<GObjectRef<WebKitNotification>> clicked_;  // their clicks not yet given
  guint click_source_ = 0;
  std::string owner_;         // the unique name that owns the server's name now
  unsigned owner_epoch_ = 0;  // how many owners have gone
  NotificationPace pace_;
  bool connecting_ = false;  // the bus was asked for
  bool ready_ = false;       // the server's capabilities are known (or it failed)
  std::string failure_;      // why the server cannot be reached; empty: it can
  bool reads_markup_ = false;
  std::map<std::uint64_t, Shown> shown_;  // by the page's notification id
};

}  // namespace shell
