#include "shell/single_instance.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "gtk/handoff_receiver.hpp"
#include "posix/single_instance_check.hpp"

namespace shell {
namespace {

using single_instance::HandoffReceiver;

// The lock and the hand-off socket belong to the process rather than to the plug-in: they
// must stay until the process ends, whatever the shell does with its plug-ins.
struct FirstInstance {
  UniqueFd lock;
  std::unique_ptr<HandoffReceiver> receiver;
};

class SingleInstancePlugin final : public Plugin {
 public:
  SingleInstancePlugin(ActivationCallback on_activation, std::optional<InstanceClaim> claim)
      : on_activation_(std::move(on_activation)), claim_(claim) {}

  ~SingleInstancePlugin() override {
    if (claim_) {
      UniqueFd(claim_->lock_fd).reset();
      UniqueFd(claim_->listener_fd).reset();
    }
  }

  std::string name() const override { return "single-instance"; }

  Result<PluginOutcome> initialize(App& app) override {
    UniqueFd lock, listener;
    if (claim_) {
      lock.reset(std::exchange(claim_->lock_fd, -1));
      listener.reset(std::exchange(claim_->listener_fd, -1));
    } else {
      auto check = single_instance::check_single_instance(
          app.context().manifest.identity.identifier, single_instance::current_launch(),
          runtime_folder_sources_from_environment());
      // A second launch ends here with status 0, whether or not the hand-off went through.
      if (check.second_launch) return PluginOutcome{.exit_process = true, .exit_code = 0};
      if (!check.problem.empty())
        std::fputs(single_instance::single_instance_off_text(check.problem).c_str(), stderr);
      lock = std::move(check.lock);
      listener = std::move(check.listener);
    }

    static FirstInstance* first = new FirstInstance;
    first->lock = std::move(lock);
    if (listener) {
      first->receiver = std::make_unique<HandoffReceiver>(
          std::move(listener),
          [&app, on_activation = on_activation_](const single_instance::Handoff& handoff) {
            if (on_activation) on_activation(app, handoff.args, handoff.cwd);
          },
          HandoffReceiver::Limits{});
    }
    return PluginOutcome{};
  }

 private:
  ActivationCallback on_activation_;
  std::optional<InstanceClaim> claim_;  // descriptors not yet taken over are this plug-in's
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_activation), std::nullopt);
}

std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_activation), claim);
}

}  // namespace shell
