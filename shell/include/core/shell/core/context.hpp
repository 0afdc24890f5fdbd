#pragma once
// The application context: the manifest as one constructed value, built once at start.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/acl.hpp"
#include "shell/core/local_content.hpp"
#include "shell/core/manifest.hpp"
#include "shell/core/result.hpp"

namespace shell {

// Test builds only: a certificate the web view trusts for one host.
struct TrustedCertificate {
  std::string host;
  std::string pem_path;
};

struct Context {
  Manifest manifest;
  Acl acl;
  const LocalContent* content = nullptr;      // the packed local content, or none
  std::vector<std::uint8_t> window_icon_png;  // empty: the window has no icon of its own
  std::vector<TrustedCertificate> trusted_certificates;
};

// Reads the manifest, checks that each outside start address and each grant address reads as
// a web address, and builds the grants. Fails with a text that begins "failed to construct
// the application context: " and says what is wrong.
Result<Context> make_context(std::string_view manifest_json, const LocalContent* content,
                             std::vector<std::uint8_t> icon_png,
                             std::vector<TrustedCertificate> certs);

}  // namespace shell
