#pragma once
// The application context: the manifest as one constructed value, built once at start.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "shell/local_content.hpp"
#include "shell/manifest.hpp"
#include "shell/result.hpp"

namespace shell {

// Test builds only: a certificate the web view trusts for one host.
struct TrustedCertificate {
  std::string host;
  std::string pem_path;
};

struct Context {
  Manifest manifest;
  Acl acl;
  const LocalContent* content = nullptr;       // the packed local content, or none
  std::vector<std::uint8_t> window_icon_png;   // empty: the window has no icon of its own
  std::vector<TrustedCertificate> trusted_certificates;
};

}  // namespace shell
