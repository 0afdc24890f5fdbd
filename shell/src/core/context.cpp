/*
 * Builds the application context from the manifest, failing on the first fault with a text that
 * carries one common prefix. Window start addresses and the grants' remote addresses are parsed
 * here only to reject bad ones; the manifest keeps them as text.
 */
#include "shell/core/context.hpp"

namespace shell {

Result<Context> make_context(std::string_view manifest_json, const LocalContent* content,
                             std::vector<std::uint8_t> icon_png,
                             std::vector<TrustedCertificate> certs) {
  auto failed = [](const std::string& why) {
    return fail("failed to construct the application context: " + why);
  };

  auto manifest = parse_manifest(manifest_json);
  if (!manifest) return failed(manifest.error());

  for (const WindowDecl& w : manifest->windows) {
    if (w.url_is_external) {
      if (!Url::parse(w.url))
        return failed("the start address \"" + w.url + "\" of window \"" + w.label +
                      "\" is not a valid URL");
    } else if (!content) {
      return failed("window \"" + w.label + "\" starts on local content, but there is none");
    }
  }
  for (const GrantDef& g : manifest->grants)
    for (const std::string& address : g.remote_urls)
      if (!Url::parse(address))
        return failed("the address \"" + address + "\" of grant \"" + g.identifier +
                      "\" is not a valid URL");

  // The grants are read from the manifest while it is still whole; it is moved into the context
  // only afterwards.
  auto acl = Acl::from_manifest(*manifest);
  if (!acl) return failed(acl.error());

  Context context;
  context.manifest = std::move(*manifest);
  context.acl = std::move(*acl);
  // Only the pointer is kept, so the content must outlive the context.
  context.content = content;
  context.window_icon_png = std::move(icon_png);
  context.trusted_certificates = std::move(certs);
  return context;
}

}  // namespace shell
