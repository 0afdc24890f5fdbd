#include "gtk/web_context.hpp"

#include <dlfcn.h>

#include "gtk/bridge/bridge.hpp"
#include "gtk/local_scheme.hpp"
#include "shell/core/file_name.hpp"
#include "web_process/module_data.hpp"

namespace shell {

namespace {

// Page storage, cookies and cache belong to the user and survive a restart: they live in
// folders named after the application identifier, not after the executable.
WebKitWebsiteDataManager* create_data_manager(const std::string& identifier,
                                              const std::optional<std::string>& data_directory) {
  gchar* data_dir = data_directory
                        ? g_canonicalize_filename(data_directory->c_str(), g_get_user_data_dir())
                        : g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir,
                   "base-cache-directory", cache_dir, nullptr));
  gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookies);
  g_free(cache_dir);
  g_free(data_dir);
  return manager;
}

// Every web process loads the shell's web-process module from the folder beside the module
// that holds this code (the window module, in the build folder as where it is installed).
void load_web_process_module(WebKitWebContext* web_context) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&load_web_process_module), &info) == 0 ||
      info.dli_fname == nullptr || !g_path_is_absolute(info.dli_fname))
    return;
  g_autofree gchar* own_folder = g_path_get_dirname(info.dli_fname);
  g_autofree gchar* folder = g_build_filename(own_folder, module_data::kModuleFolder, nullptr);
  if (g_file_test(folder, G_FILE_TEST_IS_DIR))
    webkit_web_context_set_web_extensions_directory(web_context, folder);
}

}  // namespace

Result<WebContextPlan> plan_web_context(const Context& context,
                                        const std::optional<std::string>& data_directory) {
  const std::string& identifier = context.manifest.identity.identifier;
  if (!can_name_a_file(identifier))
    return fail("the application identifier \"" + identifier + "\" cannot name a data folder");

  WebContextPlan plan;
  plan.data_directory = data_directory;
  for (const TrustedCertificate& trusted : context.trusted_certificates) {
    GError* error = nullptr;
    auto certificate = GObjectRef<GTlsCertificate>::adopt(
        g_tls_certificate_new_from_file(trusted.pem_path.c_str(), &error));
    if (!certificate) {
      std::string text = "cannot read the trusted certificate " + trusted.pem_path + ": " +
                         (error != nullptr ? error->message : "unknown error");
      g_clear_error(&error);
      return fail(std::move(text));
    }
    plan.certificates.emplace_back(std::move(certificate), trusted.host);
  }
  return plan;
}

GObjectRef<WebKitWebContext> create_web_context(const Context& context,
                                                const std::string& local_scheme,
                                                const WebContextPlan& plan) {
  g_autoptr(WebKitWebsiteDataManager) data =
      create_data_manager(context.manifest.identity.identifier, plan.data_directory);
  auto owned =
      GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data));
  WebKitWebContext* web_context = owned.get();

  // Page content runs in a sandboxed web process; must be set before the first one starts.
  webkit_web_context_set_sandbox_enabled(web_context, TRUE);
  load_web_process_module(web_context);

  for (const auto& [certificate, host] : plan.certificates)
    webkit_web_context_allow_tls_certificate_for_host(web_context, certificate.get(), host.c_str());
  register_local_scheme(web_context, local_scheme, context.content);
  Bridge::take_requests_of(web_context);
  return owned;
}

}  // namespace shell
