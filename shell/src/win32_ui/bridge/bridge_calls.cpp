/*
 * Binds an App's command runner, commands, grants and state into one callable, which runs a call
 * on the runner and posts its answer back through App::post.
 */
#include "win32_ui/bridge/bridge_calls.hpp"

#include <utility>

#include "win32_ui/app_impl.hpp"

namespace shell {

BridgeCalls app_bridge_calls(App& app) {
  BridgeCalls calls;
  App::Impl& impl = app.impl();
  calls.bridge_object = impl.bridge_object;
  calls.local_scheme = impl.local_scheme;
  App* owner = &app;
  // The callable holds a bare pointer to the App, so the App must outlive it.
  calls.run = [owner](Invocation call, BridgeCalls::Answer answer) {
    owner->impl().runner.submit(
        [owner, call = std::move(call), answer = std::move(answer)]() mutable {
          App::Impl& running = owner->impl();
          Result<std::string> result =
              invoke_command(running.commands, running.context.acl, running.state, call);
          // Dropped unrun once the application has cleaned up.
          owner->post([answer = std::move(answer), result = std::move(result)] { answer(result); });
        });
  };
  return calls;
}

}  // namespace shell
