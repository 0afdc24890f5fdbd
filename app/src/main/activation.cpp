#include "main/activation.hpp"

namespace quillmarch {

void activate_main_window(shell::App& app, const std::vector<std::string>&, const std::string&,
                          const std::string& activation_token) {
  shell::Window* window = app.window("main");
  if (window == nullptr) return;
  // Each step is tried on its own; a failure changes nothing for the user and is dropped.
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus(activation_token);
}

}  // namespace quillmarch
