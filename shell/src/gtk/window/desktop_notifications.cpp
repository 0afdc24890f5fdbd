#include "gtk/window/desktop_notifications.hpp"

#include <cstdio>
#include <utility>
#include <vector>

#include "core/desktop_notification.hpp"
#include "gtk/injected_scripts.hpp"

namespace shell {

namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

void report_not_shown(const char* failure) {
  std::fprintf(stderr, "the notification was not shown: %s\n", failure);
}

std::string_view text_of(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// One Notify call on its way: the notification it is for, found again by id when it returns.
struct DesktopNotifications::Sending {
  DesktopNotifications* self;
  std::uint64_t page_id;
};

DesktopNotifications::DesktopNotifications(SessionBus& bus, std::string app_name, std::string icon,
                                           Present present)
    : bus_service_(bus),
      app_name_(std::move(app_name)),
      icon_(std::move(icon)),
      present_(std::move(present)),
      cancellable_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {}

DesktopNotifications::~DesktopNotifications() { disconnect(); }

void DesktopNotifications::connect(WebKitUserContentManager* scripts, WebKitWebView* view) {
  injected::add_to_every_frame(
      scripts, injected::call(injected::notification_text_guard_js(), nlohmann::json::object()),
      nullptr);
  // Never the engine's own way as well, whatever happens.
  show_ = connect_signal<gboolean(WebKitWebView*, WebKitNotification*)>(
      view, "show-notification", "a page's notification",
      [this](WebKitWebView*, WebKitNotification* notification) {
        show(notification);
        return TRUE;
      },
      [](WebKitWebView*, WebKitNotification*) { return TRUE; });
}

void DesktopNotifications::disconnect() {
  g_cancellable_cancel(cancellable_.get());
  bus_ticket_.reset();
  bus_closed_.disconnect();
  show_.disconnect();
  if (signal_subscription_ != 0)
    g_dbus_connection_signal_unsubscribe(bus_.get(), signal_subscription_);
  signal_subscription_ = 0;
  if (name_watch_ != 0) g_bus_unwatch_name(name_watch_);
  name_watch_ = 0;
  shown_.clear();
  if (click_source_ != 0) g_source_remove(click_source_);
  click_source_ = 0;
  clicked_.clear();
}

void DesktopNotifications::clicks_due() {
  for (GObjectRef<WebKitNotification>& page : std::exchange(clicked_, {})) {
    webkit_notification_clicked(page.get());
    webkit_notification_close(page.get());
  }
}

void DesktopNotifications::show(WebKitNotification* notification) {
  const std::uint64_t id = webkit_notification_get_id(notification);
  if (shown_.count(id) != 0) return;
  const NotificationPass pass = pace_.pass(NotificationPace::Clock::now());
  if (pass != NotificationPass::Shown) {
    if (pass == NotificationPass::Refused) report_not_shown(kNotificationsTooFast);
    webkit_notification_close(notification);
    return;
  }
  Shown& shown = shown_[id];
  shown.page = GObjectRef<WebKitNotification>::share(notification);
  shown.closed = connect_signal<void(WebKitNotification*)>(
      notification, "closed", "the page's closing of a notification",
      [this](WebKitNotification* closed) { page_closed(closed); });
  if (ready_) {
    send(id);
  } else if (!connecting_) {
    // The first notification: reach the server, learn what it shows, then send what waits.
    connecting_ = true;
    bus_ticket_ = bus_service_.connect(
        [this](GDBusConnection* bus, const std::string& failure) { bus_ready(bus, failure); });
  }
}

void DesktopNotifications::bus_ready(GDBusConnection* bus, const std::string& failure) {
  if (bus == nullptr) return server_ready(failure.c_str());
  bus_ = GObjectRef<GDBusConnection>::share(bus);
  // What was on its way fails on its own, its call ending with an error, and so does the wait
  // for the server's capabilities; whatever comes later fails with these words. Those the
  // desktop shows can no longer be heard of: the name watch, which ends with the connection,
  // reports the owner gone, and they are closed for the page as for any owner that goes.
  bus_closed_ = connect_signal<void(GDBusConnection*, gboolean, GError*)>(
      bus, "closed", "the session bus's end",
      [this](GDBusConnection*, gboolean, GError*) { failure_ = kSessionBusClosed; });
  signal_subscription_ = g_dbus_connection_signal_subscribe(
      bus, kServerName, kServerInterface, nullptr, kServerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
         GVariant* parameters, gpointer self) {
        firewall("the notification server's signal", [&] {
          static_cast<DesktopNotifications*>(self)->signal_received(sender, member, parameters);
        });
      },
      this, nullptr);
  name_watch_ = g_bus_watch_name_on_connection(
      bus, kServerName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
        firewall("the notification server's new owner",
                 [&] { static_cast<DesktopNotifications*>(self)->owner_changed(owner); });
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        firewall("the notification server's going",
                 [&] { static_cast<DesktopNotifications*>(self)->owner_changed(nullptr); });
      },
      this, nullptr);
  g_dbus_connection_call(
      bus, kServerName, kServerPath, kServerInterface, "GetCapabilities", nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
      [](GObject* connection, GAsyncResult* result, gpointer self) {
        firewall("the notification server's capabilities", [&] {
          static_cast<DesktopNotifications*>(self)->capabilities(G_DBUS_CONNECTION(connection),
                                                                 result);
        });
      },
      this);
}

void DesktopNotifications::capabilities(GDBusConnection* bus, GAsyncResult* result) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(bus, result, &error);
  if (cancelled(error)) return;
  if (reply == nullptr) return server_ready(error->message);
  std::vector<std::string> capabilities;
  g_autoptr(GVariantIter) iter = nullptr;
  g_variant_get(reply, "(as)", &iter);
  const gchar* capability = nullptr;
  while (g_variant_iter_next(iter, "&s", &capability)) capabilities.emplace_back(capability);
  reads_markup_ = server_reads_markup(capabilities);
  server_ready(nullptr);
}

void DesktopNotifications::server_ready(const char* failure) {
  ready_ = true;
  if (failure != nullptr && failure_.empty()) failure_ = failure;
  std::vector<std::uint64_t> waiting;
  for (const auto& [id, shown] : shown_)
    if (!shown.sent) waiting.push_back(id);
  for (std::uint64_t id : waiting) send(id);
}

void DesktopNotifications::send(std::uint64_t page_id) {
  auto found = shown_.find(page_id);
  if (found == shown_.end()) return;
  if (!failure_.empty()) {
    report_not_shown(failure_.c_str());
    webkit_notification_close(take(page_id).get());
    return;
  }
  WebKitNotification* page = found->second.page.get();
  const std::string title = notification_title(text_of(webkit_notification_get_title(page)));
  const std::string body =
      notification_body(text_of(webkit_notification_get_body(page)), reads_markup_);
  found->second.sent = true;
  found->second.owner_epoch = owner_epoch_;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", std::string(kDefaultNotificationAction).c_str());
  g_variant_builder_add(&actions, "s", "");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(icon_.c_str()));
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, icon_.c_str(),
                                       title.c_str(), body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(
      bus_.get(), kServerName, kServerPath, kServerInterface, "Notify", parameters,
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
      [](GObject* connection, GAsyncResult* result, gpointer data) {
        const Sending sending = *static_cast<Sending*>(data);
        delete static_cast<Sending*>(data);
        firewall("the notification's answer", [&] {
          sending.self->notified(G_DBUS_CONNECTION(connection), result, sending.page_id);
        });
      },
      new Sending{this, page_id});
}

void DesktopNotifications::notified(GDBusConnection* bus, GAsyncResult* result,
                                    std::uint64_t page_id) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(bus, result, &error);
  if (cancelled(error)) return;
  auto found = shown_.find(page_id);
  if (reply == nullptr) {
    report_not_shown(error->message);
    if (found != shown_.end()) webkit_notification_close(take(page_id).get());
    return;
  }
  guint32 server_id = 0;
  g_variant_get(reply, "(u)", &server_id);
  // The page closed it while it was on its way.
  if (found == shown_.end()) return close_on_server(server_id);
  // The server's name changed hands while it was on its way: whoever answered, its id is
  // not to be trusted with the page's notification.
  if (found->second.owner_epoch != owner_epoch_)
    return webkit_notification_close(take(page_id).get());
  found->second.server_id = server_id;
}

void DesktopNotifications::page_closed(WebKitNotification* notification) {
  const std::uint64_t id = webkit_notification_get_id(notification);
  auto found = shown_.find(id);
  if (found == shown_.end()) return;
  const std::uint32_t server_id = found->second.server_id;
  take(id);
  if (server_id != 0) close_on_server(server_id);
}

void DesktopNotifications::close_on_server(std::uint32_t server_id) const {
  // Not waited for: there is nothing to do about its answer.
  g_dbus_connection_call(bus_.get(), kServerName, kServerPath, kServerInterface,
                         "CloseNotification", g_variant_new("(u)", server_id), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

GObjectRef<WebKitNotification> DesktopNotifications::take(std::uint64_t page_id) {
  auto found = shown_.find(page_id);
  if (found == shown_.end()) return {};
  GObjectRef<WebKitNotification> page = std::move(found->second.page);
  shown_.erase(found);
  return page;
}

void DesktopNotifications::owner_changed(const gchar* owner) {
  const std::string old_owner = std::exchange(owner_, owner != nullptr ? owner : "");
  if (old_owner.empty() || old_owner == owner_) return;
  // The old owner's ids mean nothing to the next one, which may give the same numbers to
  // notifications of its own: forgotten, and closed for the page, as the desktop no longer
  // shows them. Those still on their way are closed when their answer comes.
  ++owner_epoch_;
  std::vector<std::uint64_t> gone;
  for (const auto& [id, shown] : shown_)
    if (shown.server_id != 0) gone.push_back(id);
  for (std::uint64_t id : gone) webkit_notification_close(take(id).get());
}

void DesktopNotifications::signal_received(const gchar* sender, const gchar* member,
                                           GVariant* parameters) {
  // A signal sent to this program alone passes the bus's match on the well-known name
  // whoever sends it; GLib releases without the fix for that deliver it here, so the
  // sender is checked against the name's owner once more.
  if (sender == nullptr || owner_.empty() || owner_ != sender) return;
  handle_signal(member, parameters);
}

void DesktopNotifications::handle_signal(const gchar* member, GVariant* parameters) {
  guint32 server_id = 0;
  const gchar* text = "";
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
    g_variant_get(parameters, "(u&s)", &server_id, &text);
  else if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)")))
    g_variant_get(parameters, "(uu)", &server_id, nullptr);
  else return;
  const NotificationSignal meaning = notification_signal(member, text);
  if (meaning == NotificationSignal::Ignored || server_id == 0) return;
  auto found = shown_.begin();
  while (found != shown_.end() && found->second.server_id != server_id) ++found;
  if (found == shown_.end()) return;  // another program's, or one already gone

  switch (meaning) {
    case NotificationSignal::ActivationToken: found->second.activation_token = text; break;
    case NotificationSignal::Activated: {
      const std::string token = std::exchange(found->second.activation_token, {});
      GObjectRef<WebKitNotification> page = take(found->first);
      present_(token);
      // A clicked notification is done with, as on desktops that take it away on a click:
      // closed on the server and for the page. The page hears the click once the engine has
      // told it that its window is shown (an update it sends from a timer of a higher
      // priority than idle work), so that a click handler finds the page visible.
      close_on_server(server_id);
      clicked_.push_back(std::move(page));
      if (click_source_ == 0)
        click_source_ = g_idle_add(
            [](gpointer self) -> gboolean {
              auto* notifications = static_cast<DesktopNotifications*>(self);
              notifications->click_source_ = 0;
              firewall("giving the page its clicks", [&] { notifications->clicks_due(); });
              return G_SOURCE_REMOVE;
            },
            this);
      break;
    }
    case NotificationSignal::Closed: webkit_notification_close(take(found->first).get()); break;
    case NotificationSignal::Ignored: break;
  }
}

}  // namespace shell
