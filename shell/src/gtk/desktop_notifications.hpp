#pragma once
// Shows the page's notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus), in place of the web engine's own: under
// the application's name and icon (core/desktop_notification.hpp says what the page chooses),
// and without the engine's habit of giving up on every later notification when the server
// takes longer than a moment to answer once.
//
// Activating a notification (the server's default action) brings the window forward, with the
// server's activation token when it sent one, and then tells the page it was clicked. A
// notification the page closes, or that a navigation ends, is taken off the desktop; one the
// server closes is closed for the page too. When the server cannot be reached, the page's
// notification is closed and the error stream says
// "the notification was not shown: <failure text>". Signals of anyone but the current owner of
// the server's name are ignored, and so are those about notifications of other programs.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gtk/gobject_ref.hpp"

namespace shell {

class DesktopNotifications {
 public:
  // Brings the window forward; the token is empty when the server gave none.
  using Present = std::function<void(const std::string& activation_token)>;

  // `app_name`: the name the server shows as the sender; `icon`: the theme icon of the
  // application, which is also its desktop entry's name.
  DesktopNotifications(std::string app_name, std::string icon, Present present);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void connect(WebKitWebView* view);
  // Nothing of this object runs after it: pending calls are cancelled, signals let go.
  void disconnect();

 private:
  struct Shown {
    GObjectRef<WebKitNotification> page;
    gulong closed_handler = 0;
    std::uint32_t server_id = 0;  // 0 until the server answered
    std::string activation_token;
  };
  struct Sending;

  static gboolean on_show(WebKitWebView*, WebKitNotification* notification, gpointer self);
  static void on_page_closed(WebKitNotification* notification, gpointer self);
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_capabilities(GObject* connection, GAsyncResult* result, gpointer self);
  static void on_notified(GObject* connection, GAsyncResult* result, gpointer sending);
  static void on_owner(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void on_no_owner(GDBusConnection*, const gchar* name, gpointer self);
  static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* member, GVariant* parameters,
                        gpointer self);

  static gboolean on_clicks_due(gpointer self);

  void show(WebKitNotification* notification);
  void send(std::uint64_t page_id);
  void server_ready(const char* failure);
  void close_on_server(std::uint32_t server_id) const;
  // Lets go of a notification: its handler disconnected, the reference handed back.
  GObjectRef<WebKitNotification> take(std::uint64_t page_id);
  void handle_signal(const gchar* member, GVariant* parameters);

  std::string app_name_;
  std::string icon_;
  Present present_;
  WebKitWebView* view_ = nullptr;
  gulong show_handler_ = 0;
  GObjectRef<GCancellable> cancellable_;
  GObjectRef<GDBusConnection> bus_;
  guint signal_subscription_ = 0;
  guint name_watch_ = 0;
  std::vector<GObjectRef<WebKitNotification>> clicked_;  // their clicks not yet given
  guint click_source_ = 0;
  std::string owner_;        // the unique name that owns the server's name now
  bool connecting_ = false;  // the bus was asked for
  bool ready_ = false;       // the server's capabilities are known (or it failed)
  std::string failure_;      // why the server cannot be reached; empty: it can
  bool reads_markup_ = false;
  std::map<std::uint64_t, Shown> shown_;
  std::vector<GObjectRef<WebKitNotification>> closing_;  // clicked, closed in the next turn
  guint close_source_ = 0;                               // by the page's notification id
};

}  // namespace shell
