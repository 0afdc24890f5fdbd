#include "shell/platform/single_instance.hpp"

#include <memory>
#include <utility>

#include "gtk/handoff_receiver.hpp"
#include "shell/posix/instance_claim_parts.hpp"

namespace shell {
namespace {

using single_instance::HandoffReceiver;

// The application keeps its plug-ins until it goes, and this one the claim until the
// application begins to close: the lock and the hand-off socket stay until then.
class SingleInstancePlugin final : public Plugin {
 public:
  SingleInstancePlugin(ActivationCallback on_activation, InstanceClaim claim)
      : on_activation_(std::move(on_activation)), claim_(std::move(claim)) {}

  std::string name() const override { return "single-instance"; }

  Result<PluginOutcome> initialize(App& app) override {
    if (claim_ && claim_->parts().listener) {
      receiver_ = std::make_unique<HandoffReceiver>(
          std::move(claim_->parts().listener),
          [&app, on_activation = on_activation_](const single_instance::Handoff& handoff) {
            if (on_activation)
              on_activation(app, handoff.args, handoff.cwd, handoff.activation_token);
          },
          HandoffReceiver::Limits{});
    }
    return PluginOutcome{};
  }

  // From here on a launch must not hand over to this instance, whose window is gone: it is
  // declined, or finds no socket, and once the lock is free it becomes the running instance
  // itself, while this one may still take a while to end.
  void closing(App&) override {
    if (receiver_) receiver_->stop();
    claim_.reset();
  }

 private:
  ActivationCallback on_activation_;
  std::optional<InstanceClaim> claim_;
  // Declared after the claim: it stops listening before the claim lets the socket file go.
  // Stopped, never destroyed, when closing begins: that may happen inside its own callback.
  std::unique_ptr<HandoffReceiver> receiver_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_activation), std::move(claim));
}

}  // namespace shell
