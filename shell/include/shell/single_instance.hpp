#pragma once
// One running instance per user: a second launch hands its working folder and arguments to
// the first and ends with status 0.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace shell {

// Called on the main thread of the first instance for each hand-off.
using ActivationCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd)>;

std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation);

}  // namespace shell
