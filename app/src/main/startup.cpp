/*
 * Collects the program's pieces in a builder, makes the application context, builds the
 * application from both and runs it. Each stage hands back a result that is checked before the
 * next one begins, so the first failure ends the start with an exit status and its reason. The
 * instance claim is moved along this path, from the caller into the single-instance plugin.
 */
#include "main/startup.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build_config.hpp"
#include "export/export_commands.hpp"
#include "export/exports.hpp"
#include "main/activation.hpp"
#include "main/failed_start.hpp"
#include "main/local_content_data.hpp"
#include "main/manifest_data.hpp"
#include "main/sandbox_message.hpp"
#include "main/setup_step.hpp"
#include "main/studio_origin.hpp"
#include "main/window_icon_data.hpp"
#include "shell/core/context.hpp"
#include "shell/platform/app.hpp"
#include "shell/platform/error_dialog.hpp"
#include "shell/platform/single_instance.hpp"
#include "shell/platform/web_sandbox.hpp"

namespace quillmarch {

namespace {

// The pieces of the program, collected; nothing runs yet.
shell::Result<void> register_pieces(shell::AppBuilder& builder, shell::InstanceClaim claim) {
  builder.bridge_object("__QUILLMARCH_IPC__");
  builder.local_scheme("quillmarch");
  if (auto managed = builder.manage(std::make_shared<export_::Exports>()); !managed) return managed;
  builder.plugin(shell::single_instance_plugin(activate_main_window, std::move(claim)));
  builder.setup(set_up_main_window);
  for (shell::CommandDef& def : export_::commands()) {
    // Stops at the first command refused; the caller then drops the half-filled builder without
    // building it.
    if (auto added = builder.command(std::move(def)); !added) return added;
  }
  return shell::success();
}

// Test builds trust one more certificate for the studio host.
shell::Result<std::vector<shell::TrustedCertificate>> trusted_certificates() {
  std::vector<shell::TrustedCertificate> certificates;
  // With no test certificate the studio origin is not read here, so a malformed one cannot fail
  // the start at this point.
  if (std::string(build_config::kTrustedTestCert).empty()) return certificates;
  shell::Result<StudioOrigin> studio = studio_origin();
  SHELL_RETURN_IF_FAILED(studio);
  // The entry is keyed by the bare host, such as studio.example.com, not by the origin with its
  // https scheme.
  certificates.push_back({studio->host, build_config::kTrustedTestCert});
  return certificates;
}

// A certificate failure gets a prefix naming the context, while an error from make_context is
// passed on as it is. The icon bytes are copied into a vector, which is simply empty when the
// build had no icon.
shell::Result<shell::Context> application_context() {
  auto certificates = trusted_certificates();
  if (!certificates)
    return shell::fail("failed to construct the application context: " + certificates.error());
  std::span<const unsigned char> icon = window_icon_png();
  return shell::make_context(manifest_json(), &local_content(),
                             std::vector<std::uint8_t>(icon.begin(), icon.end()),
                             std::move(certificates.value()));
}

}  // namespace

int start_program(shell::InstanceClaim claim) {
  shell::AppBuilder builder;
  if (auto registered = register_pieces(builder, std::move(claim)); !registered)
    return failed_to_open(registered.error());

  shell::Result<shell::Context> context = application_context();
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return kFailedStart;
  }

  // Building consumes both the builder and the context, so everything must be registered before
  // this line.
  shell::Result<std::unique_ptr<shell::App>> built =
      std::move(builder).build(std::move(context.value()));
  if (!built) return failed_to_open(built.error());
  // The reference borrows from `built`, which keeps ownership until the function returns.
  shell::App& app = *built.value();
  // An application already quitting after the build goes straight to run, skipping the sandbox
  // check and its dialog.
  if (app.quitting()) return app.run();
  // Page content runs only in the sandbox: where it cannot start, say why and end.
  if (std::optional<shell::SandboxProblem> sandbox = shell::check_web_view_sandbox()) {
    // Reported ahead of the dialog, so the reason is given even if the dialog cannot appear; the
    // flag picks the dialog's wording or this one.
    const int status = failed_to_open(sandbox_message(*sandbox, false));
    shell::show_fatal_error(app, "Не удалось открыть Quillmarch Studio",
                            sandbox_message(*sandbox, true));
    return status;
  }
  return app.run();
}

}  // namespace quillmarch
