/*
 * Builds a program window, a GTK toplevel with a web view inside, and ties the objects that handle
 * the page's events to both. The toplevel comes first; a window to be shown gets its page from a
 * task that waits for the first frame, a hidden one gets it at once, so view_ can be null while
 * the window is already open. Closing from the program and destruction by GTK both end in
 * disconnect_parts(), which nulls toplevel_, and the window operations at the end test that
 * pointer before touching a widget.
 */
#include "gtk/window/shell_window.hpp"

#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "gtk/app_impl.hpp"
#include "gtk/signal_connection.hpp"
#include "gtk/window/view_x_window.hpp"
#include "gtk/window/window_icon.hpp"
#include "gtk/window/window_settings.hpp"

namespace shell {

namespace {

// A timestamp the window manager accepts for raising a window outside a user event.
guint32 present_time(GtkWidget* toplevel) {
  guint32 time = gtk_get_current_event_time();
  // Inside a user's event its own time is the right one; GDK_CURRENT_TIME is 0 and means there is
  // no such event.
  if (time != GDK_CURRENT_TIME) return time;
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(toplevel);
  // Asks the X server, which takes a round trip. The GdkWindow is null until the toplevel is
  // realized, and then the 0 below is all there is to give.
  if (window != nullptr && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
  return GDK_CURRENT_TIME;
}

// The program's navigation hook as the policy's rule: a hook that fails lets nothing load.
NavigationRule navigation_rule(NavigationHook hook) {
  // An empty hook stays an empty rule, not a wrapper that would call nothing.
  if (!hook) return {};
  return [hook = std::move(hook)](const Url& url) {
    return firewall("the navigation hook", [&] { return hook(url); });
  };
}

PagePolicySettings policy_settings(App& app, const WindowParts& parts) {
  PagePolicySettings settings;
  settings.start_address = parts.start_address;
  settings.local_scheme = app.impl().local_scheme;
  settings.error_page = parts.load_error_page;
  settings.page_openable_local = parts.page_openable_local;
  if (parts.permission_prompts) settings.permission_origin = parts.permission_prompts->origin;
  return settings;
}

// Asked of the display at run time, since a GTK built with both backends may run on either.
bool is_wayland(GtkWidget* toplevel) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(toplevel));
#else
  return false;
#endif
}

}  // namespace

// Makes no widget yet. policy_, notice_ and permissions_ are handed to later members, and members
// are initialised in the order the class declares them, so those three must stay declared before
// their users.
ShellWindow::ShellWindow(App& app, WindowParts& parts)
    : app_(app),
      label_(parts.decl.label),
      policy_(policy_settings(app, parts), navigation_rule(parts.navigation)),
      bridge_(app, parts.decl.label, policy_.page()),
      context_menu_(parts.decl.label, parts.open_link_label, parts.developer_tools,
                    parts.new_window),
      notice_(std::make_shared<WindowNotice>()),
      permissions_(parts.permission_prompts,
                   parts.permission_prompts
                       ? app.impl().services.permission_answers.in(parts.data_folder)
                       : nullptr),
      feed_(policy_, parts.decl.label, parts.new_window, permissions_, notice_),
      downloads_(policy_, notice_),
      notifications_(app.impl().services.session_bus, app.context().manifest.identity.product_name,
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
    // No first frame is coming for a hidden window, so there is nothing to wait for.
    window->build_page(parts);
    return window;
  }
  // The window first: making the web context blocks the loop for a while.
  gtk_widget_show(window->toplevel_);
  if (parts.decl.focus) gtk_window_present(GTK_WINDOW(window->toplevel_));
  // std::function needs a callable it can copy, so the task shares the parts by pointer. They are
  // moved from here on: anything read from `parts` belongs above this line.
  auto pending = std::make_shared<WindowParts>(std::move(parts));
  // A plain pointer is enough: disconnect_parts() cancels the task before the window goes.
  ShellWindow* self = window.get();
  window->first_paint_.await(window->toplevel_, [self, pending] { self->build_page(*pending); });
  return window;
}

void ShellWindow::build_page(const WindowParts& parts) {
  App::Impl& impl = app_.impl();
  // The context belongs to the program: the first page built creates it, later windows reuse it.
  // With neither a context nor a plan the window stays without a view.
  if (!impl.web_context) {
    if (!parts.web_context_plan) return;
    impl.create_web_context(*parts.web_context_plan);
  }
  build_web_view(impl.web_context.get(), parts);
  gtk_widget_show(GTK_WIDGET(view_));
  // What a window shown with its view would have done: the page takes the keyboard.
  if (gtk_window_get_focus(GTK_WINDOW(toplevel_)) == nullptr)
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  // Last, once build_web_view() has connected the handlers, so that they miss nothing it sets off.
  feed_.start();
}

void ShellWindow::build_toplevel(const WindowDecl& decl) {
  toplevel_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(toplevel_);
  GtkWindow* parent = nullptr;
  if (decl.parent) {
    // A parent already closed may still be found by its label, but its toplevel_ is null; the
    // window then opens without a parent.
    if (auto* found = static_cast<ShellWindow*>(app_.window(*decl.parent));
        found != nullptr && found->toplevel_ != nullptr)
      parent = GTK_WINDOW(found->toplevel_);
  }
  apply_toplevel_settings(window, decl, parent);

  if (GObjectRef<GdkPixbuf> icon = decode_window_icon(app_.context().window_icon_png))
    gtk_window_set_icon(window, icon.get());
  // Out of memory while closing: the loop still ends when no window is left.
  destroyed_ = connect_signal<void(GtkWidget*)>(toplevel_, "destroy", "the window's end",
                                                [this](GtkWidget*) {
                                                  // Before the app is told, so that this window
                                                  // already counts as closed when window_closed()
                                                  // runs.
                                                  disconnect_parts();
                                                  app_.impl().window_closed(app_, label_);
                                                });
  keys_.watch(toplevel_);
  occlusion_.watch(toplevel_);
}

void ShellWindow::build_web_view(WebKitWebContext* web_context, const WindowParts& parts) {
  g_autoptr(WebKitUserContentManager) scripts = webkit_user_content_manager_new();
  bridge_.add_scripts(scripts, web_context);
  feed_.add_scripts(scripts);
  DownloadGuard::add_scripts(scripts);
  for (const auto& [text, top_frame_only] : parts.page_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(text.c_str(),
                               top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                              : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The manager takes its own reference, so the one from webkit_user_script_new() is dropped
    // right after.
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
  }

  g_autoptr(WebKitSettings) settings = web_view_settings(parts.decl);
  webkit_settings_set_enable_developer_extras(settings, parts.developer_tools);

  // The context and the content manager can be set only at construction, hence g_object_new() with
  // properties.
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                   "user-content-manager", scripts, "settings", settings, nullptr));
  apply_web_view_settings(view_, parts.decl);
  bridge_.connect(scripts, view_);
  permissions_.connect(toplevel_);
  // The page's events: there only, handed to the policy.
  feed_.connect(scripts, view_);
  downloads_.connect(view_);
  context_menu_.connect(view_);
  keys_.attach(view_);
  notifications_.connect(scripts, view_);
  // On a fault the size stays as last known.
  size_ = connect_signal<void(GtkWidget*, GdkRectangle*)>(
      GTK_WIDGET(view_), "size-allocate", "the page's size",
      [this](GtkWidget*, GdkRectangle* allocation) {
        // In GTK's logical pixels: at scale 2, an allocation of 800 by 600 is stored as 800 by 600
        // and covers 1600 by 1200 device pixels.
        app_.impl().inner_sizes.set(label_, Size{allocation->width, allocation->height});
      });
  give_view_x_window(GTK_WIDGET(view_));
  notice_->attach(GTK_CONTAINER(toplevel_), GTK_WIDGET(view_));
  occlusion_.attach(GTK_WIDGET(view_));
}

ShellWindow::~ShellWindow() { close(); }

void ShellWindow::close() {
  if (toplevel_ == nullptr) return;
  // Let go first, or gtk_widget_destroy() below would run the "destroy" handler. Closing this way
  // therefore does not call window_closed().
  destroyed_.disconnect();
  // Kept aside because disconnect_parts() nulls the member. A second close(), such as the
  // destructor's, returns at the test above.
  GtkWidget* toplevel = toplevel_;
  disconnect_parts();
  gtk_widget_destroy(toplevel);
}

void ShellWindow::disconnect_parts() {
  // Also runs for a window closed before its page was built, so each disconnect() here must accept
  // a part that was never connected.
  first_paint_.cancel();
  feed_.disconnect();
  downloads_.disconnect();
  bridge_.disconnect();
  context_menu_.disconnect();
  keys_.disconnect();
  permissions_.disconnect();
  occlusion_.disconnect();
  notifications_.disconnect();
  size_.disconnect();
  toplevel_ = nullptr;
  view_ = nullptr;
}

Result<void> ShellWindow::require_open() const {
  if (toplevel_ == nullptr) return fail("the window " + label_ + " is closed");
  return success();
}

Result<void> ShellWindow::unminimize() {
  if (Result<void> open = require_open(); !open) return open;
  // Only a request to the window manager: success means it was made, not that the window is back.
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
    // An unmapped window goes on to the present below, which shows it.
    if (is_wayland(toplevel_) && gtk_widget_get_mapped(toplevel_)) return success();
  }
  gtk_window_present_with_time(GTK_WINDOW(toplevel_), present_time(toplevel_));
  return success();
}

}  // namespace shell
