#pragma once
// What the command bridge of a Windows window needs of the application: running a call off the
// main thread and bringing its answer back.

#include <functional>
#include <string>

#include "core/command_invocation.hpp"
#include "shell/platform/app.hpp"

namespace shell {

struct BridgeCalls {
  using Answer = std::function<void(const Result<std::string>&)>;
  // Runs `call` off the main thread, then gives `answer` its result on the main thread (never,
  // when the application has ended first).
  std::function<void(Invocation call, Answer answer)> run;
  std::string bridge_object;  // the page's global name of the bridge
  std::string local_scheme;   // of the program's own pages
};

// The application's: its commands and grants on its command runner, answers by App::post.
BridgeCalls app_bridge_calls(App& app);

}  // namespace shell
