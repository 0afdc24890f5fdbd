#include "gtk/shell_window.hpp"

#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "gtk/app_impl.hpp"
#include "gtk/view_x_window.hpp"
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

bool is_wayland(GtkWidget* toplevel) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(toplevel));
#else
  return false;
#endif
}

}  // namespace

ShellWindow::ShellWindow(App& app, WindowParts& parts)
    : app_(app),
      label_(parts.decl.label),
      start_address_(parts.start_address),
      kinds_(parts.start_address, app.impl().local_scheme, parts.load_error_page),
      bridge_(app, parts.decl.label, page_),
      context_menu_(parts.decl.label, std::move(parts.open_link_label), parts.developer_tools,
                    parts.new_window),
      guard_(parts.decl.label, page_, kinds_, std::move(parts.navigation),
             std::move(parts.new_window), std::move(parts.page_openable_local)),
      notice_(std::make_shared<WindowNotice>()),
      downloads_(page_, kinds_, notice_),
      load_error_(std::move(parts.load_error_page), parts.start_address, page_, guard_),
      permissions_(std::move(parts.permission_prompts), std::move(parts.data_folder), page_),
      notifications_(app.context().manifest.identity.product_name,
                     app.context().manifest.identity.identifier,
                     [this](const std::string& activation_token) {
                       // As for a second launch: restored, shown, raised and focused.
                       (void)unminimize();
                       (void)show();
                       (void)set_focus(activation_token);
                     }) {}

std::unique_ptr<ShellWindow> ShellWindow::open(App& app, WindowParts parts) {
  std::unique_ptr<ShellWindow> window(new ShellWindow(app, parts));
  window->build_toplevel(parts.decl);
  if (!parts.decl.visible) {
    window->build_page(parts);
    return window;
  }
  // The window first: making the web context blocks the loop for a while.
  gtk_widget_show(window->toplevel_);
  if (parts.decl.focus) gtk_window_present(GTK_WINDOW(window->toplevel_));
  auto pending = std::make_shared<WindowParts>(std::move(parts));
  ShellWindow* self = window.get();
  window->first_paint_.await(window->toplevel_, [self, pending] { self->build_page(*pending); });
  return window;
}

void ShellWindow::build_page(const WindowParts& parts) {
  App::Impl& impl = app_.impl();
  if (!impl.web_context) {
    if (!parts.web_context_plan) return;
    impl.web_context = create_web_context(impl.context, impl.local_scheme, *parts.web_context_plan);
  }
  build_web_view(impl.web_context.get(), parts);
  gtk_widget_show(GTK_WIDGET(view_));
  // What a window shown with its view would have done: the page takes the keyboard.
  if (gtk_window_get_focus(GTK_WINDOW(toplevel_)) == nullptr)
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  guard_.program_load(start_address_);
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
  keys_.watch(toplevel_);
  occlusion_.watch(toplevel_);
}

void ShellWindow::build_web_view(WebKitWebContext* web_context, const WindowParts& parts) {
  g_autoptr(WebKitUserContentManager) scripts = webkit_user_content_manager_new();
  bridge_.add_scripts(scripts, web_context);
  guard_.add_scripts(scripts);
  permissions_.add_scripts(scripts);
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
  guard_.connect(scripts, view_);
  downloads_.connect(web_context, view_);
  load_error_.connect(view_);
  context_menu_.connect(view_);
  keys_.attach(view_);
  permissions_.connect(toplevel_, scripts, view_);
  notifications_.connect(scripts, view_);
  g_signal_connect(view_, "size-allocate", G_CALLBACK(on_size_allocate), this);
  // The page's events: here only, handed to the parts in the order below.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  give_view_x_window(GTK_WIDGET(view_));
  notice_->attach(GTK_CONTAINER(toplevel_), GTK_WIDGET(view_));
  occlusion_.attach(GTK_WIDGET(view_));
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
  first_paint_.cancel();
  guard_.disconnect();
  downloads_.disconnect();
  bridge_.disconnect();
  load_error_.disconnect();
  context_menu_.disconnect();
  keys_.disconnect();
  permissions_.disconnect();
  occlusion_.disconnect();
  notifications_.disconnect();
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  toplevel_ = nullptr;
  view_ = nullptr;
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  window->disconnect_parts();
  try {
    window->app_.impl().window_closed(window->app_, window->label_);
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

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  try {
    return static_cast<ShellWindow*>(self)->decide(decision, type) ? TRUE : FALSE;
  } catch (...) {
    // Out of memory while judging: nothing loads.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  try {
    window->load_changed(event);
  } catch (...) {
    // No record is no grant: until the next commit nothing is judged allowed.
    window->page_ = PageState{};
  }
}

gboolean ShellWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                     gpointer self) {
  try {
    return static_cast<ShellWindow*>(self)->load_failed(uri, error) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;  // WebKit's own error text then stands in
  }
}

void ShellWindow::on_web_process_terminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
  try {
    static_cast<ShellWindow*>(self)->process_ended(reason);
  } catch (...) {
    // The window stays blank until the user closes it.
  }
}

bool ShellWindow::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // The error page's reload is a try, not a navigation; then the guard, which stops what the
  // hook refuses; then a frame's download; then a server's 502, 503 or 504.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && load_error_.decide(decision, type))
    return true;
  if (guard_.decide(decision, type)) return true;
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
  return downloads_.decide_response(decision) || load_error_.decide(decision, type);
}

void ShellWindow::load_changed(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: page_.loading = true; return;
    case WEBKIT_LOAD_REDIRECTED: return;
    case WEBKIT_LOAD_COMMITTED: {
      // The address the document was loaded from, its redirects included; pushState later
      // changes the view's address, never this record.
      const char* uri = webkit_web_view_get_uri(view_);
      page_.loading = false;
      page_.address = uri != nullptr ? uri : "";
      page_.kind = kinds_.kind_of(page_.address);
      load_error_.committed();
      permissions_.committed();
      guard_.committed();
      return;
    }
    case WEBKIT_LOAD_FINISHED: page_.loading = false; return;
  }
}

bool ShellWindow::load_failed(const char* uri, const GError* error) {
  // A load that replaced the failed one may be under way already.
  page_.loading = webkit_web_view_is_loading(view_);
  // A load the guard stopped is no error to show.
  return guard_.load_failed(uri, error) || load_error_.load_failed(uri, error);
}

void ShellWindow::process_ended(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The page's process died: load the page again rather than leave a blank window, but not
  // over and over for a page that kills its process at once.
  const gint64 now = g_get_monotonic_time();
  constexpr gint64 kQuietPeriod = 10 * G_USEC_PER_SEC;
  if (last_recovery_ != 0 && now - last_recovery_ < kQuietPeriod) {
    // The reload did not cure it: the error page says so and tries again later.
    load_error_.show_crashed(reason);
    return;
  }
  last_recovery_ = now;
  webkit_web_view_reload(view_);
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

Result<void> ShellWindow::set_focus(const std::string& activation_token) {
  if (Result<void> open = require_open(); !open) return open;
  occlusion_.reveal();
  if (!activation_token.empty()) {
    // On X11 GTK sets the token on the window and ends the startup sequence it names; on
    // Wayland it activates the mapped window with it (xdg-activation), and a present after it
    // would ask the compositor for a token of its own that grants nothing.
    gtk_window_set_startup_id(GTK_WINDOW(toplevel_), activation_token.c_str());
    if (is_wayland(toplevel_) && gtk_widget_get_mapped(toplevel_)) return success();
  }
  gtk_window_present_with_time(GTK_WINDOW(toplevel_), present_time(toplevel_));
  return success();
}

}  // namespace shell
