// The portable half of the builders: collecting the pieces. Building the application and its
// windows is the platform backend's work.

#include "shell/platform/app.hpp"

namespace shell {

AppBuilder::AppBuilder() = default;
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;

// A null plug-in is dropped here, so code that walks the list can dereference each entry without a
// check. The entries keep the order of the calls.
void AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  if (plugin) plugins_.push_back(std::move(plugin));
}

// Holds one step only: a second call replaces the first.
void AppBuilder::setup(SetupStep step) { setup_ = std::move(step); }

// The registry's answer goes straight back, so a refused command is known at this call and not
// first when the application is built.
Result<void> AppBuilder::command(CommandDef def) { return commands_.add(std::move(def)); }

void AppBuilder::bridge_object(std::string global_name) { bridge_object_ = std::move(global_name); }

void AppBuilder::local_scheme(std::string scheme) { local_scheme_ = std::move(scheme); }

WindowBuilder::WindowBuilder(App& app, WindowDecl decl) : app_(app), decl_(std::move(decl)) {}

// Scripts add up in the order of the calls, each with its own frame flag, whereas the setters
// below keep only the value of their last call. Returning the builder lets calls be chained.
WindowBuilder& WindowBuilder::page_script(std::string text, bool main_frame_only) {
  scripts_.emplace_back(std::move(text), main_frame_only);
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  navigation_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_new_window(NewWindowHook hook) {
  new_window_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::load_error_page(std::string local_path) {
  load_error_page_ = std::move(local_path);
  return *this;
}

WindowBuilder& WindowBuilder::page_openable_local(std::string local_path) {
  page_openable_local_ = std::move(local_path);
  return *this;
}

WindowBuilder& WindowBuilder::open_link_item(std::string label) {
  open_link_label_ = std::move(label);
  return *this;
}

WindowBuilder& WindowBuilder::developer_tools(bool enabled) {
  developer_tools_ = enabled;
  return *this;
}

WindowBuilder& WindowBuilder::permission_prompts(PermissionPrompts prompts) {
  permission_prompts_ = std::move(prompts);
  return *this;
}

}  // namespace shell
