#pragma once
// The application manifest: identity, window declarations, local content, security settings,
// permissions and grants. Data fixed when the program is built, read once at start.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/result.hpp"
#include "shell/core/url.hpp"

namespace shell {

struct AppIdentity {
  std::string product_name;
  std::string version;  // a semantic version "major.minor.patch"
  int version_major = 0, version_minor = 0, version_patch = 0;
  std::string identifier;
  std::string package_name;  // the Debian package's name
  std::string description;   // the Debian package's one-line description
  std::string authors;       // only "": the package names no author
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Position {
  int x = 0;
  int y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Everything the shell needs to open one window. Sizes and positions are logical pixels. The
// settings marked "only" hold the one value the shell honours; any other is refused when the
// manifest is read.
struct WindowDecl {
  std::string label;
  std::string url;              // as written in the manifest
  bool url_is_external = true;  // an outside web address, not local content
  std::string title;
  bool create = false;  // only false: the set-up step opens the windows
  Size inner_size;
  std::optional<Size> min_inner_size;
  std::optional<Size> max_inner_size;
  std::optional<Position> position;
  bool center = true;
  bool drag_drop_handler = false;  // only false: drops reach the page as in a browser
  bool resizable = true;
  bool maximizable = true;  // only true
  bool minimizable = true;  // only true
  bool closable = true;
  bool decorations = true;
  bool shadow = true;  // only true
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;  // only false
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  std::optional<std::string> user_agent;
  std::optional<std::string> proxy_url;                // only none
  std::optional<std::string> additional_browser_args;  // only none
  std::optional<std::string> data_directory;
  std::optional<std::string> parent;            // label of the parent window
  std::optional<std::string> background_color;  // CSS colour text
  std::optional<std::string> theme;             // only none
  bool javascript_enabled = true;
};

// Only the values below are honoured; any other is refused when the manifest is read.
struct SecuritySettings {
  std::optional<std::string> content_security_policy;  // none: no policy is added anywhere
  bool freeze_prototype = false;
  bool asset_protocol = false;     // a protocol serving arbitrary local files
  bool isolation = false;          // an isolation layer between pages and the bridge
  bool global_api_object = false;  // a high-level script object on every page
  std::vector<std::pair<std::string, std::string>> extra_headers;
};

struct PermissionDef {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

struct GrantDef {
  std::string identifier;
  std::vector<std::string> windows;      // glob patterns of window labels
  bool local = false;                    // covers the shell's local content
  std::vector<std::string> remote_urls;  // addresses read as URL patterns
  std::vector<std::string> permissions;  // program permissions or built-in permission sets
};

struct Manifest {
  AppIdentity identity;
  std::vector<WindowDecl> windows;
  std::string local_content_dir;  // as the manifest names it
  SecuritySettings security;
  std::vector<PermissionDef> permissions;
  std::vector<GrantDef> grants;
  std::vector<std::string> icon_files;  // for packaging; each must exist in app/

  // nullptr when no window has that label.
  const WindowDecl* window(std::string_view label) const;
};

// Reads the manifest text. Every key is required unless noted in manifest.cpp; a key the
// reader does not know is refused, so that a misspelt setting never passes unnoticed. Fails
// with a text naming the key that is missing or malformed, as a path like
// "windows[0].innerSize.width".
Result<Manifest> parse_manifest(std::string_view json);

}  // namespace shell
