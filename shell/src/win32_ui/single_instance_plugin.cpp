#include <memory>
#include <optional>
#include <utility>

#include "shell/platform/single_instance.hpp"
#include "shell/win32/instance_claim_parts.hpp"
#include "shell/win32/web_view_runtime.hpp"

namespace shell {
namespace {

// The application keeps its plug-ins until it goes, and this one the claim until the
// application begins to close: the mutex and the hand-off window stay until then.
class SingleInstancePlugin final : public Plugin {
 public:
  SingleInstancePlugin(ActivationCallback on_activation, InstanceClaim claim)
      : on_activation_(std::move(on_activation)), claim_(std::move(claim)) {}

  std::string name() const override { return "single-instance"; }

  Result<PluginOutcome> initialize(App& app) override {
    claim_->parts().on_handoff = [&app, on_activation = on_activation_](
                                     const std::vector<std::string>& args, const std::string& cwd) {
      // While the missing-runtime dialog shows, a later launch brings it forward.
      (void)win32::raise_missing_runtime_dialog();
      // Windows has no launcher's token: the launch allowed this process to take the front.
      if (on_activation) on_activation(app, args, cwd, "");
    };
    return PluginOutcome{};
  }

  // From here on a launch finds no window and, once the mutex is free, is the first instance.
  void closing(App&) override { claim_.reset(); }

 private:
  ActivationCallback on_activation_;
  std::optional<InstanceClaim> claim_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(ActivationCallback on_activation,
                                               InstanceClaim claim) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_activation), std::move(claim));
}

}  // namespace shell
