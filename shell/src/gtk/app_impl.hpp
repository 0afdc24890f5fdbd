#pragma once
// What the GTK backend keeps for the running application.

#include <glib.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_common/command_runner.hpp"
#include "gtk/gobject_ref.hpp"
#include "gtk/program_services.hpp"
#include "gtk/window/window_sizes.hpp"
#include "shell/platform/app.hpp"

namespace shell {

class ShellWindow;
struct WebContextPlan;

struct App::Impl {
  Impl();
  ~Impl();

  Context context;
  StateRegistry state;
  CommandTable commands;
  SetupStep setup;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::string bridge_object;
  std::string local_scheme;

  GMainLoop* loop = nullptr;
  ProgramServices services;                  // outlives the windows
  GObjectRef<WebKitWebContext> web_context;  // made with the first window
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows;
  std::vector<std::unique_ptr<ShellWindow>> closed_windows;  // freed outside their callbacks
  CommandRunner runner;
  WindowSizes inner_sizes;  // read by commands on the worker thread
  bool cleaned_up = false;
  bool closing = false;
  std::optional<int> exit_status;  // set by App::quit()

  // Called when a window's toplevel is destroyed; quits the loop once no window is left.
  void window_closed(App& app, const std::string& label);
  // Makes the web context the windows share, with its download listener.
  void create_web_context(const WebContextPlan& plan);
  // Hands a download of the web context to the window whose view started it; one of no
  // window's view is cancelled.
  void offer_download(WebKitDownload* download);
  // Tells each plug-in once that the application closes (Plugin::closing).
  void begin_closing(App& app);
  // Closes the windows, waits for the running command and releases the web context.
  void clean_up();
};

}  // namespace shell
