#include "gtk/shell_window.hpp"

#include <gdk/gdkx.h>

#include "gtk/app_impl.hpp"
#include "gtk/window_icon.hpp"
#include "gtk/window_settings.hpp"

namespace shell {

namespace {

// A timestamp the window manager accepts for raising a window outside a user event.
guint32 present_time(GtkWidget* toplevel) {
  guint32 time = gtk_get_current_event_time();
  if (time != GDK_CURRENT_TIME) return time;
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (window != nullptr && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
  return GDK_CURRENT_TIME;
}

}  // namespace

ShellWindow::ShellWindow(App& app, WindowParts& parts)
    : app_(app),
      label_(parts.decl.label),
      bridge_(app, parts.decl.label),
      context_menu_(parts.decl.label, std::move(parts.open_link_label), parts.developer_tools,
                    parts.new_window),
      guard_(parts.decl.label, app.impl().local_scheme, std::move(parts.navigation),
             std::move(parts.new_window)),
      notice_(std::make_shared<WindowNotice>()),
      downloads_(parts.start_address, notice_),
      load_error_(std::move(parts.load_error_page)),
      permissions_(std::move(parts.permission_prompts), std::move(parts.data_folder)) {}

std::unique_ptr<ShellWindow> ShellWindow::open(App& app, WebKitWebContext* web_context,
                                               WindowParts parts) {
  std::unique_ptr<ShellWindow> window(new ShellWindow(app, parts));
  window->build_toplevel(parts.decl);
  window->build_web_view(web_context, parts);

  if (parts.decl.visible) {
    gtk_widget_show_all(window->toplevel_);
    if (parts.decl.focus) gtk_window_present(GTK_WINDOW(window->toplevel_));
  } else {
    gtk_widget_show(GTK_WIDGET(window->view_));
  }
  window->guard_.expect_load(parts.start_address);
  webkit_web_view_load_uri(window->view_, parts.start_address.c_str());
  return window;
}

void ShellWindow::build_toplevel(const WindowDecl& decl) {
  toplevel_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(toplevel_);
  GtkWindow* parent = nullptr;
  if (decl.parent) {
    if (auto* found = static_cast<ShellWindow*>(app_.window(*decl.parent));
        found != nullptr && found->toplevel_ != nullptr)
      parent = GTK_WINDOW(found->toplevel_);
  }
  apply_toplevel_settings(window, decl, parent);

  if (GObjectRef<GdkPixbuf> icon = decode_window_icon(app_.context().window_icon_png))
    gtk_window_set_icon(window, icon.get());
  destroy_handler_ = g_signal_connect(toplevel_, "destroy", G_CALLBACK(on_destroy), this);
}

void ShellWindow::build_web_view(WebKitWebContext* web_context, const WindowParts& parts) {
  g_autoptr(WebKitUserContentManager) scripts = webkit_user_content_manager_new();
  bridge_.add_scripts(scripts);
  guard_.add_scripts(scripts);
  DownloadGuard::add_scripts(scripts);
  for (const auto& [text, top_frame_only] : parts.page_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(text.c_str(),
                               top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                              : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
  }

  g_autoptr(WebKitSettings) settings = web_view_settings(parts.decl);
  webkit_settings_set_enable_developer_extras(settings, parts.developer_tools);

  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                   "user-content-manager", scripts, "settings", settings, nullptr));
  apply_web_view_settings(view_, parts.decl);
  bridge_.connect(scripts, view_);
  // Before the load error page: a load the guard stopped is no error to show.
  guard_.connect(scripts, view_);
  downloads_.connect(web_context, view_);
  load_error_.connect(view_);
  context_menu_.connect(view_);
  keys_.connect(toplevel_, view_);
  permissions_.connect(toplevel_, view_);
  g_signal_connect(view_, "size-allocate", G_CALLBACK(on_size_allocate), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  notice_->attach(GTK_CONTAINER(toplevel_), GTK_WIDGET(view_));
}

ShellWindow::~ShellWindow() { close(); }

void ShellWindow::close() {
  if (toplevel_ == nullptr) return;
  g_signal_handler_disconnect(toplevel_, destroy_handler_);
  GtkWidget* toplevel = toplevel_;
  disconnect_parts();
  gtk_widget_destroy(toplevel);
}

void ShellWindow::disconnect_parts() {
  guard_.disconnect();
  downloads_.disconnect();
  bridge_.disconnect();
  load_error_.disconnect();
  context_menu_.disconnect();
  keys_.disconnect();
  permissions_.disconnect();
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  toplevel_ = nullptr;
  view_ = nullptr;
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  window->disconnect_parts();
  try {
    window->app_.impl().window_closed(window->label_);
  } catch (...) {
    // Out of memory while closing: the loop still ends below when no window is left.
  }
}

void ShellWindow::on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  try {
    window->app_.impl().inner_sizes.set(window->label_,
                                        Size{allocation->width, allocation->height});
  } catch (...) {
    // The size stays as last known.
  }
}

void ShellWindow::on_web_process_terminated(WebKitWebView* view,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The page's process died: load the page again rather than leave a blank window, but not
  // over and over for a page that kills its process at once.
  auto* window = static_cast<ShellWindow*>(self);
  const gint64 now = g_get_monotonic_time();
  constexpr gint64 kQuietPeriod = 10 * G_USEC_PER_SEC;
  if (window->last_recovery_ != 0 && now - window->last_recovery_ < kQuietPeriod) {
    // The reload did not cure it: the error page says so and tries again later.
    try {
      window->load_error_.show_crashed(reason);
    } catch (...) {
      // The window stays blank until the user closes it.
    }
    return;
  }
  window->last_recovery_ = now;
  webkit_web_view_reload(view);
}

Result<void> ShellWindow::require_open() const {
  if (toplevel_ == nullptr) return fail("the window " + label_ + " is closed");
  return success();
}

Result<void> ShellWindow::unminimize() {
  if (Result<void> open = require_open(); !open) return open;
  gtk_window_deiconify(GTK_WINDOW(toplevel_));
  return success();
}

Result<void> ShellWindow::show() {
  if (Result<void> open = require_open(); !open) return open;
  gtk_widget_show(toplevel_);
  return success();
}

Result<void> ShellWindow::set_focus() {
  if (Result<void> open = require_open(); !open) return open;
  gtk_window_present_with_time(GTK_WINDOW(toplevel_), present_time(toplevel_));
  return success();
}

}  // namespace shell
