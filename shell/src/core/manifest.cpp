// Reading the manifest text into shell::Manifest.
//
// Required keys: identity.{productName, version, identifier, packageName, description,
// authors}; windows[].{label, url, title, innerSize}; permissions[].{identifier, allow};
// grants[].{identifier, windows, permissions}. Every other key may be left out and then takes
// the default of its field in manifest.hpp; null means "none" where the field is optional.
// Unknown keys are refused.

#include <charconv>
#include <climits>
#include <set>

#include <nlohmann/json.hpp>

#include "shell/core/manifest.hpp"

namespace shell {
namespace {

using nlohmann::json;

// Reads the members of one JSON object, keeping the first problem met with its key path.
class ObjectReader {
 public:
  ObjectReader(const json& object, std::string path, std::optional<std::string>& error)
      : object_(object), path_(std::move(path)), error_(error) {}

  std::string path_of(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }

  const json& value() const { return object_; }

  void problem(std::string text) {
    if (!error_) error_ = std::move(text);
  }

  // The member, or nullptr when it is absent (a problem when `required`).
  const json* member(std::string_view key, bool required) {
    seen_.emplace(key);
    auto it = object_.find(key);
    if (it == object_.end()) {
      if (required) problem("missing key `" + path_of(key) + "`");
      return nullptr;
    }
    return &*it;
  }

  void text(std::string_view key, std::string& out, bool required = true) {
    if (const json* v = member(key, required)) {
      if (v->is_string()) out = v->get<std::string>();
      else problem("`" + path_of(key) + "` must be a string");
    }
  }

  void optional_text(std::string_view key, std::optional<std::string>& out) {
    if (const json* v = member(key, false)) {
      if (v->is_null()) out.reset();
      else if (v->is_string()) out = v->get<std::string>();
      else problem("`" + path_of(key) + "` must be a string or null");
    }
  }

  void flag(std::string_view key, bool& out) {
    if (const json* v = member(key, false)) {
      if (v->is_boolean()) out = v->get<bool>();
      else problem("`" + path_of(key) + "` must be true or false");
    }
  }

  void texts(std::string_view key, std::vector<std::string>& out, bool required) {
    const json* v = member(key, required);
    if (!v) return;
    const std::string message = "`" + path_of(key) + "` must be an array of strings";
    if (!v->is_array()) return problem(message);
    out.clear();
    for (const json& item : *v) {
      if (!item.is_string()) return problem(message);
      out.push_back(item.get<std::string>());
    }
  }

  // A whole number from `minimum` to INT_MAX.
  void whole(std::string_view key, int minimum, int& out) {
    const json* v = member(key, true);
    if (!v) return;
    if (!v->is_number_integer() || v->get<long long>() < minimum || v->get<long long>() > INT_MAX)
      return problem("`" + path_of(key) + "` must be a whole number of at least " +
                     std::to_string(minimum));
    out = static_cast<int>(v->get<long long>());
  }

  // Calls `read(child)` with a reader of the object at `key`, unless it is absent (and not
  // required) or null (and `nullable`). Returns whether it was read.
  template <class F>
  bool object(std::string_view key, bool required, bool nullable, F read) {
    const json* v = member(key, required);
    if (!v || (nullable && v->is_null())) return false;
    if (!v->is_object())
      return problem("`" + path_of(key) + "` must be an object" + (nullable ? " or null" : "")),
             false;
    ObjectReader child(*v, path_of(key), error_);
    read(child);
    child.refuse_unknown_keys();
    return true;
  }

  // Calls `read(child)` for each object of the array at `key`.
  template <class F>
  void objects(std::string_view key, bool required, F read) {
    const json* v = member(key, required);
    if (!v) return;
    if (!v->is_array()) return problem("`" + path_of(key) + "` must be an array of objects");
    for (std::size_t i = 0; i < v->size(); ++i) {
      const std::string item_path = path_of(key) + "[" + std::to_string(i) + "]";
      if (!(*v)[i].is_object()) return problem("`" + item_path + "` must be an object");
      ObjectReader child((*v)[i], item_path, error_);
      read(child);
      child.refuse_unknown_keys();
    }
  }

  // A setting the shell honours with one value only: any other value is refused by its key, so
  // that a correctly spelt setting never silently does nothing.
  void only(std::string_view key, bool differs, std::string_view honoured) {
    if (differs)
      problem("`" + path_of(key) + "` must be " + std::string(honoured) +
              ": the shell honours no other value");
  }

  // Call last: refuses every member that no reader asked for.
  void refuse_unknown_keys() {
    for (auto it = object_.begin(); it != object_.end(); ++it)
      if (!seen_.count(it.key())) problem("unknown key `" + path_of(it.key()) + "`");
  }

 private:
  const json& object_;
  std::string path_;
  std::optional<std::string>& error_;
  std::set<std::string, std::less<>> seen_;
};

// "major.minor.patch", each part a decimal number without a leading zero.
bool read_semantic_version(std::string_view text, AppIdentity& identity) {
  int* parts[] = {&identity.version_major, &identity.version_minor, &identity.version_patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    if (p == end || *p < '0' || *p > '9' ||
        (*p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9'))
      return false;
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc()) return false;
    p = next;
  }
  return p == end;
}

void read_identity(ObjectReader& r, AppIdentity& identity) {
  r.text("productName", identity.product_name);
  r.text("version", identity.version);
  if (!read_semantic_version(identity.version, identity))  // after a missing key: ignored
    r.problem("`" + r.path_of("version") + "` must be a semantic version such as \"1.2.3\"");
  r.text("identifier", identity.identifier);
  r.text("packageName", identity.package_name);
  r.text("description", identity.description);
  r.text("authors", identity.authors);
  // The package name and description go into the package (app/packaging.cmake); no author is
  // named there.
  r.only("authors", !identity.authors.empty(), "\"\"");
}

void read_size(ObjectReader& r, Size& size) {
  r.whole("width", 1, size.width);
  r.whole("height", 1, size.height);
}

void read_window(ObjectReader& r, WindowDecl& w) {
  r.text("label", w.label);
  r.text("url", w.url);
  r.flag("external", w.url_is_external);
  r.text("title", w.title);
  r.flag("create", w.create);
  r.object("innerSize", true, false, [&](ObjectReader& c) { read_size(c, w.inner_size); });
  r.object("minInnerSize", false, true,
           [&](ObjectReader& c) { read_size(c, w.min_inner_size.emplace()); });
  r.object("maxInnerSize", false, true,
           [&](ObjectReader& c) { read_size(c, w.max_inner_size.emplace()); });
  r.object("position", false, true, [&](ObjectReader& c) {
    Position& p = w.position.emplace();
    c.whole("x", INT_MIN, p.x);
    c.whole("y", INT_MIN, p.y);
  });
  r.flag("center", w.center);
  r.flag("dragDropHandler", w.drag_drop_handler);
  r.flag("resizable", w.resizable);
  r.flag("maximizable", w.maximizable);
  r.flag("minimizable", w.minimizable);
  r.flag("closable", w.closable);
  r.flag("decorations", w.decorations);
  r.flag("shadow", w.shadow);
  r.flag("visible", w.visible);
  r.flag("focus", w.focus);
  r.flag("fullscreen", w.fullscreen);
  r.flag("maximized", w.maximized);
  r.flag("transparent", w.transparent);
  r.flag("alwaysOnTop", w.always_on_top);
  r.flag("alwaysOnBottom", w.always_on_bottom);
  r.flag("skipTaskbar", w.skip_taskbar);
  r.optional_text("userAgent", w.user_agent);
  r.optional_text("proxyUrl", w.proxy_url);
  r.optional_text("additionalBrowserArgs", w.additional_browser_args);
  r.optional_text("dataDirectory", w.data_directory);
  r.optional_text("parent", w.parent);
  r.optional_text("backgroundColor", w.background_color);
  r.optional_text("theme", w.theme);
  r.flag("javascriptEnabled", w.javascript_enabled);

  // What GTK and WebKitGTK cannot do for one window, or what the shell does not offer.
  r.only("create", w.create, "false");
  r.only("dragDropHandler", w.drag_drop_handler, "false");
  r.only("maximizable", !w.maximizable, "true");
  r.only("minimizable", !w.minimizable, "true");
  r.only("shadow", !w.shadow, "true");
  r.only("transparent", w.transparent, "false");
  r.only("proxyUrl", w.proxy_url.has_value(), "null");
  r.only("additionalBrowserArgs", w.additional_browser_args.has_value(), "null");
  r.only("theme", w.theme.has_value(), "null");
}

void read_security(ObjectReader& r, SecuritySettings& s) {
  r.optional_text("contentSecurityPolicy", s.content_security_policy);
  r.flag("freezePrototype", s.freeze_prototype);
  r.flag("assetProtocol", s.asset_protocol);
  r.flag("isolation", s.isolation);
  r.flag("globalApiObject", s.global_api_object);
  r.object("headers", false, false, [&](ObjectReader& c) {
    // Any header name is a key here; each value must be a string.
    s.extra_headers.clear();
    for (auto it = c.value().begin(); it != c.value().end(); ++it) {
      std::string value;
      c.text(it.key(), value);
      s.extra_headers.emplace_back(it.key(), std::move(value));
    }
  });

  // The shell adds no policy or header, offers no file protocol, isolation layer or script
  // interface object, and leaves the page's prototypes alone.
  r.only("contentSecurityPolicy", s.content_security_policy.has_value(), "null");
  r.only("freezePrototype", s.freeze_prototype, "false");
  r.only("assetProtocol", s.asset_protocol, "false");
  r.only("isolation", s.isolation, "false");
  r.only("globalApiObject", s.global_api_object, "false");
  r.only("headers", !s.extra_headers.empty(), "{}");
}

void read_permission(ObjectReader& r, PermissionDef& p) {
  r.text("identifier", p.identifier);
  r.optional_text("description", p.description);
  r.texts("allow", p.allow, true);
  r.texts("deny", p.deny, false);
}

void read_grant(ObjectReader& r, GrantDef& g) {
  r.text("identifier", g.identifier);
  r.texts("windows", g.windows, true);
  r.flag("local", g.local);
  r.texts("remote", g.remote_urls, false);
  r.texts("permissions", g.permissions, true);
}

}  // namespace

const WindowDecl* Manifest::window(std::string_view label) const {
  for (const WindowDecl& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

Result<Manifest> parse_manifest(std::string_view text) {
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return fail("invalid manifest: the text is not valid JSON");
  if (!root.is_object()) return fail("invalid manifest: the text is not a JSON object");

  Manifest m;
  std::optional<std::string> error;
  ObjectReader r(root, "", error);
  r.object("identity", true, false, [&](ObjectReader& c) { read_identity(c, m.identity); });
  r.objects("windows", true, [&](ObjectReader& c) { read_window(c, m.windows.emplace_back()); });
  r.text("localContent", m.local_content_dir, false);
  r.object("security", false, false, [&](ObjectReader& c) { read_security(c, m.security); });
  r.objects("permissions", false,
            [&](ObjectReader& c) { read_permission(c, m.permissions.emplace_back()); });
  r.objects("grants", false, [&](ObjectReader& c) { read_grant(c, m.grants.emplace_back()); });
  r.texts("icons", m.icon_files, false);
  r.refuse_unknown_keys();
  if (error) return fail("invalid manifest: " + *error);

  // Names that must be unique, so that a label or an identifier means one thing.
  std::set<std::string_view> labels, permissions, grants;
  for (const WindowDecl& w : m.windows)
    if (!labels.insert(w.label).second)
      return fail("invalid manifest: two windows have the label \"" + w.label + "\"");
  for (const PermissionDef& p : m.permissions)
    if (!permissions.insert(p.identifier).second)
      return fail("invalid manifest: the permission \"" + p.identifier + "\" is defined twice");
  for (const GrantDef& g : m.grants)
    if (!grants.insert(g.identifier).second)
      return fail("invalid manifest: the grant \"" + g.identifier + "\" is defined twice");
  return m;
}

}  // namespace shell
