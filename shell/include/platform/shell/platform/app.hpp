#pragma once
// The application: builder, shared state, plug-ins, the one-time set-up step, the command
// table, windows and the event loop. Implemented by a platform backend.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/commands.hpp"
#include "shell/core/context.hpp"
#include "shell/core/manifest.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/result.hpp"
#include "shell/core/state.hpp"
#include "shell/core/url.hpp"

namespace shell {

class App;
class Window;

// What a plug-in's initialisation asks of the build: go on, or end the program with the given
// status before any window exists (run() then returns it at once).
struct PluginOutcome {
  bool exit_process = false;
  int exit_code = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Runs at the end of building the application: the event loop exists, no window does.
  virtual Result<PluginOutcome> initialize(App& app) = 0;
  // Runs once on the main thread when the application begins to close (its last window has
  // gone, or quit() was called), before anything is torn down: what another launch may take
  // over is let go here, not when the plug-in goes. Must not throw.
  virtual void closing(App& app) { (void)app; }
};

using SetupStep = std::function<Result<void>(App&)>;

// Navigation hook: true lets the navigation of the window's top document go on.
using NavigationHook = std::function<bool(const Url&)>;

// The program has one window per declaration: this backend opens no window for a request,
// whatever the answer; Deny is the answer that says so.
enum class NewWindowAnswer { Allow, Create, Deny };
struct NewWindowRequest {
  std::optional<int> width, height, x, y;
  std::string opener_label;
};
using NewWindowHook = std::function<NewWindowAnswer(const Url&, const NewWindowRequest&)>;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> show() = 0;
  // Raises the window and gives it the focus. `activation_token`, when not empty, is the token
  // a launcher gave a launch (xdg-activation on Wayland, startup notification on X11): the
  // compositor raises the window against it, and the launcher's startup feedback ends.
  // Without one, a Wayland compositor may only mark the window as asking for attention.
  virtual Result<void> set_focus(const std::string& activation_token) = 0;
};

class WindowBuilder {
 public:
  WindowBuilder(App& app, WindowDecl decl);
  // Script run at the creation of every document, before the page's own, in the order added.
  WindowBuilder& page_script(std::string text, bool main_frame_only = true);
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& on_new_window(NewWindowHook hook);
  // A page of the local content (a path such as "/load-error.html") shown in place of a page
  // that cannot be loaded, which then tries the failed address again until it loads. Without
  // one the web view's own error text stands.
  WindowBuilder& load_error_page(std::string local_path);
  // Local content is reached by the shell's own loads and by local pages only; this names one
  // page of it (a path) that the window's other pages may open too. For test builds.
  WindowBuilder& page_openable_local(std::string local_path);
  // The context menu of a link offers an item with this label that hands the link to the
  // new-window hook, as a link aimed at a new window does. Without a label it has none.
  WindowBuilder& open_link_item(std::string label);
  // The web view's developer tools (the inspector in the context menu); off by default.
  WindowBuilder& developer_tools(bool enabled);
  // The window puts pages' permission requests to the user this way; without it every
  // request is refused.
  WindowBuilder& permission_prompts(PermissionPrompts prompts);
  Result<Window*> build();

 private:
  App& app_;
  WindowDecl decl_;
  std::vector<std::pair<std::string, bool>> scripts_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
  std::string load_error_page_;
  std::string page_openable_local_;
  std::string open_link_label_;
  bool developer_tools_ = false;
  std::optional<PermissionPrompts> permission_prompts_;
};

class AppBuilder {
 public:
  AppBuilder();
  ~AppBuilder();
  AppBuilder(AppBuilder&&) noexcept;

  template <class T>
  Result<void> manage(std::shared_ptr<T> value) {
    return state_.manage(std::move(value));
  }
  void plugin(std::unique_ptr<Plugin> plugin);
  // The one set-up step; a later call replaces an earlier one.
  void setup(SetupStep step);
  // A second command of the same name is refused.
  Result<void> command(CommandDef def);

  // How pages see the shell: the name of the global object that carries `invoke`, and the
  // scheme of the local origin (<scheme>://localhost/) that serves the local content.
  void bridge_object(std::string global_name);
  void local_scheme(std::string scheme);

  // Creates the event loop, registers the built-in command groups, then initialises the
  // plug-ins in the order registered. A plug-in may end the program here: the plug-ins after
  // it are not initialised and the application comes back quitting().
  Result<std::unique_ptr<App>> build(Context context) &&;

 private:
  friend class App;
  StateRegistry state_;
  CommandTable commands_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupStep setup_;
  std::string bridge_object_ = "__SHELL_IPC__";
  std::string local_scheme_ = "shell";
};

class App {
 public:
  ~App();
  const Context& context() const;
  const StateRegistry& state() const;
  const CommandTable& commands() const;

  // Runs the event loop on the calling thread and returns the program's exit status once the
  // loop has ended and the shell has cleaned up (windows closed, running command ended). When
  // the loop first reports ready the set-up step runs; a failing set-up step ends the loop
  // with its message and status 1. Once no window is left the loop ends with status 0.
  // Returns at once, with the status asked for, when quit() came first.
  int run();

  Window* window(std::string_view label);

  // Ends the event loop: run() returns `status`. Callable on the main thread only.
  void quit(int status);
  // True once quit() was called.
  bool quitting() const;

  // Queues `task` to run on the main loop; callable from any thread.
  void post(std::function<void()> task);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class AppBuilder;
  explicit App(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
