/*
 * Checks parse_manifest against the manifest built into the program and against altered or
 * hand-written JSON. The first tests parse the built-in text and compare the resulting fields; the
 * later ones check which input is refused and in what words. The table tests parse the built-in
 * text to JSON once, then copy it for each row, apply that row's change and parse the dumped
 * result, so each row starts from the same base. Rows reach entries by position, such as
 * windows[0] or grants[1], so reordering the manifest changes what they touch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "build_config.hpp"
#include "main/manifest_data.hpp"
#include "shell/core/manifest.hpp"

namespace {

using nlohmann::json;

// Returns an empty manifest when parsing fails, so the caller reports differing values instead of
// reading a result that is not there. Callers therefore check list sizes before they index.
shell::Manifest program_manifest() {
  auto m = shell::parse_manifest(quillmarch::manifest_json());
  EXPECT_TRUE(m.ok()) << m.error();
  return m.ok() ? *m : shell::Manifest{};
}

TEST(ProgramManifest, Identity) {
  const shell::AppIdentity id = program_manifest().identity;
  EXPECT_EQ(id.product_name, "Quillmarch Studio");
  EXPECT_EQ(id.version, "0.1.4");
  // The parser also splits the version text into numbers, which must agree with the string above.
  EXPECT_EQ(id.version_major, 0);
  EXPECT_EQ(id.version_minor, 1);
  EXPECT_EQ(id.version_patch, 4);
  EXPECT_EQ(id.identifier, "com.quillmarch.studio");
  EXPECT_EQ(id.package_name, "quillmarch-studio");
  EXPECT_EQ(id.description,
            "Quillmarch Studio \u2014 "
            "\u0436\u0438\u0432\u043e\u0439 3D-\u043e\u0444\u0438\u0441 "
            "AI-\u0430\u0433\u0435\u043d\u0442\u043e\u0432");
  EXPECT_EQ(id.authors, "");
}

TEST(ProgramManifest, TheOneWindow) {
  const shell::Manifest m = program_manifest();
  // Must stop the test when it fails, since the next line takes the first element by reference.
  ASSERT_EQ(m.windows.size(), 1u);
  const shell::WindowDecl& w = m.windows[0];
  // Compares addresses: the lookup returns a pointer into the manifest's own list, not to a copy,
  // so it is valid only while that manifest lives.
  EXPECT_EQ(m.window("main"), &m.windows[0]);
  EXPECT_EQ(w.label, "main");
  // The origin comes from the build configuration, so the manifest and the configuration have to
  // name the same one.
  EXPECT_EQ(w.url, std::string(quillmarch::build_config::kStudioOrigin) + "/my-studio/");
  EXPECT_TRUE(w.url_is_external);
  EXPECT_EQ(w.title, "Quillmarch Studio");
  EXPECT_FALSE(w.create);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(w.inner_size, (shell::Size{1440, 900}));
  EXPECT_EQ(w.min_inner_size, (shell::Size{820, 560}));
  EXPECT_FALSE(w.max_inner_size);
  EXPECT_FALSE(w.position);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.drag_drop_handler);
  // The shell's defaults.
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  // Settings joined in one check keep the list short, but a failure does not say which of them
  // differs.
  EXPECT_TRUE(w.decorations && w.shadow && w.visible && w.focus && w.javascript_enabled);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top ||
               w.always_on_bottom || w.skip_taskbar);
  EXPECT_FALSE(w.user_agent || w.proxy_url || w.additional_browser_args || w.data_directory ||
               w.parent || w.background_color || w.theme);
}

TEST(ProgramManifest, ContentSecurityPermissionsGrantsIcons) {
  const shell::Manifest m = program_manifest();
  EXPECT_EQ(m.local_content_dir, "../loading");

  EXPECT_FALSE(m.security.content_security_policy);
  EXPECT_FALSE(m.security.freeze_prototype || m.security.asset_protocol || m.security.isolation ||
               m.security.global_api_object);
  EXPECT_TRUE(m.security.extra_headers.empty());

  // The sizes of both lists are asserted before indexing, and they also make an added permission
  // or grant fail the test until it is listed here.
  ASSERT_EQ(m.permissions.size(), 1u);
  EXPECT_EQ(m.permissions[0].identifier, "allow-report-export");
  EXPECT_FALSE(m.permissions[0].description);
  EXPECT_EQ(m.permissions[0].allow,
            (std::vector<std::string>{"begin_report_export", "write_report_piece",
                                      "finish_report_export", "open_report_export"}));
  EXPECT_TRUE(m.permissions[0].deny.empty());

  ASSERT_EQ(m.grants.size(), 2u);
  const shell::GrantDef& studio = m.grants[0];
  EXPECT_EQ(studio.windows, std::vector<std::string>{"main"});
  EXPECT_FALSE(studio.local);
  // The remote grant names exactly the window's own address, so changing the window's url means
  // changing the grant with it.
  EXPECT_EQ(studio.remote_urls, std::vector<std::string>{m.windows.at(0).url});
  EXPECT_EQ(studio.permissions, std::vector<std::string>{"allow-report-export"});
  // The two grants do not overlap: the remote page gets the report export and no core permission,
  // while local content gets the core permissions and no report export.
  const shell::GrantDef& local = m.grants[1];
  EXPECT_EQ(local.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(local.local);
  EXPECT_TRUE(local.remote_urls.empty());
  EXPECT_EQ(local.permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));

  // Vectors compare in order, so moving an icon within the list fails as well as adding or
  // dropping one.
  EXPECT_EQ(m.icon_files, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                    "icons/128x128@2x.png", "icons/icon.icns",
                                                    "icons/icon.ico"}));
}

// Each message gives the full path of the key, with list positions counted from zero, as in
// `windows[0].innerSize.width`. Absent, wrongly typed and unknown keys have different messages, so
// a null `authors` is "must be a string" and not "missing".
TEST(ParseManifest, NamesTheKeyThatIsMissingOrMalformed) {
  struct Case {
    // Edits the JSON in place; the loop passes a fresh copy, so no row sees the change of another.
    std::function<void(json&)> change;
    std::string error;
  };
  // The version rows cover a missing part, a leading zero ("0.01.4") and a suffix ("0.1.4-beta"),
  // all refused with the same message. For sizes, 0, 14.5 and the string "560" are refused alike,
  // because only whole numbers from 1 up count. Duplicate rows append a copy of an existing entry,
  // so the name is the only thing wrong.
  const std::vector<Case> cases = {
      {[](json& j) { j.erase("identity"); }, "missing key `identity`"},
      {[](json& j) { j["identity"].erase("version"); }, "missing key `identity.version`"},
      {[](json& j) { j["identity"]["version"] = "0.1"; },
       "`identity.version` must be a semantic version such as \"1.2.3\""},
      {[](json& j) { j["identity"]["version"] = "0.01.4"; },
       "`identity.version` must be a semantic version such as \"1.2.3\""},
      {[](json& j) { j["identity"]["version"] = "0.1.4-beta"; },
       "`identity.version` must be a semantic version such as \"1.2.3\""},
      {[](json& j) { j["identity"]["version"] = 4; }, "`identity.version` must be a string"},
      {[](json& j) { j["identity"]["authors"] = nullptr; }, "`identity.authors` must be a string"},
      {[](json& j) { j["windows"] = json::object(); }, "`windows` must be an array of objects"},
      {[](json& j) { j["windows"][0].erase("label"); }, "missing key `windows[0].label`"},
      {[](json& j) { j["windows"][0]["innerSize"]["width"] = 0; },
       "`windows[0].innerSize.width` must be a whole number of at least 1"},
      {[](json& j) { j["windows"][0]["innerSize"]["width"] = 14.5; },
       "`windows[0].innerSize.width` must be a whole number of at least 1"},
      {[](json& j) { j["windows"][0]["minInnerSize"]["height"] = "560"; },
       "`windows[0].minInnerSize.height` must be a whole number of at least 1"},
      {[](json& j) { j["windows"][0]["maxInnerSize"] = 3; },
       "`windows[0].maxInnerSize` must be an object or null"},
      {[](json& j) { j["windows"][0]["center"] = "yes"; },
       "`windows[0].center` must be true or false"},
      {[](json& j) { j["windows"][0]["userAgent"] = false; },
       "`windows[0].userAgent` must be a string or null"},
      {[](json& j) { j["windows"][0]["dragDrop"] = false; }, "unknown key `windows[0].dragDrop`"},
      {[](json& j) { j["windows"].push_back(j["windows"][0]); },
       "two windows have the label \"main\""},
      {[](json& j) { j["security"]["headers"]["X-A"] = 1; },
       "`security.headers.X-A` must be a string"},
      {[](json& j) { j["security"]["csp"] = nullptr; }, "unknown key `security.csp`"},
      {[](json& j) {
         // The JSON library turns this list into the array ["a", 1]. The first element is valid,
         // so the refusal shows that the elements after it are checked too.
         j["permissions"][0]["allow"] = {"a", 1};
       },
       "`permissions[0].allow` must be an array of strings"},
      {[](json& j) { j["permissions"].push_back(j["permissions"][0]); },
       "the permission \"allow-report-export\" is defined twice"},
      {[](json& j) { j["grants"][1].erase("permissions"); }, "missing key `grants[1].permissions`"},
      {[](json& j) { j["grants"][0]["local"] = 1; }, "`grants[0].local` must be true or false"},
      {[](json& j) { j["grants"][1]["identifier"] = "studio"; },
       "the grant \"studio\" is defined twice"},
      {[](json& j) { j["icons"] = "icons/icon.ico"; }, "`icons` must be an array of strings"},
      {[](json& j) { j["devUrl"] = nullptr; }, "unknown key `devUrl`"},
  };
  const json base = json::parse(quillmarch::manifest_json());
  for (const Case& c : cases) {
    json changed = base;
    c.change(changed);
    auto m = shell::parse_manifest(changed.dump());
    // Ends the whole test at the first row that is wrongly accepted, because the next line needs
    // an error to read; later rows then do not run.
    ASSERT_FALSE(m.ok()) << c.error;
    EXPECT_EQ(m.error(), "invalid manifest: " + c.error);
  }
}

// The text leaves out the optional keys and the lists for permissions, grants and icons, which
// must come out unset, empty or at their defaults. "10.20.30" shows that version parts may have
// several digits, and x = -5 that a position, unlike a size, may be negative.
TEST(ParseManifest, OptionalKeysTakeTheirDefaults) {
  auto m = shell::parse_manifest(R"({
    "identity": {"productName": "P", "version": "10.20.30", "identifier": "x.y",
                 "packageName": "p", "description": "", "authors": ""},
    "windows": [{"label": "w", "url": "index.html", "external": false, "title": "T",
                 "innerSize": {"width": 10, "height": 20},
                 "position": {"x": -5, "y": 7}, "userAgent": "U"}],
    "security": {"headers": {}}
  })");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->identity.version_major, 10);
  EXPECT_EQ(m->identity.version_minor, 20);
  EXPECT_EQ(m->identity.version_patch, 30);
  const shell::WindowDecl& w = m->windows.at(0);
  EXPECT_FALSE(w.url_is_external);
  EXPECT_EQ(w.position, (shell::Position{-5, 7}));
  EXPECT_EQ(w.user_agent, "U");
  EXPECT_FALSE(w.theme);
  EXPECT_FALSE(w.min_inner_size);
  EXPECT_TRUE(w.center && w.resizable && w.visible);
  EXPECT_FALSE(w.create);
  EXPECT_TRUE(m->security.extra_headers.empty());
  EXPECT_TRUE(m->permissions.empty() && m->grants.empty() && m->icon_files.empty());
  // The only window is labelled "w", so looking up another label gives a null pointer.
  EXPECT_EQ(m->window("main"), nullptr);
}

// A correctly spelt setting never silently does nothing: the value in force is accepted, and
// every other one is either carried to where it applies or refused by its key.
TEST(ParseManifest, EverySettingIsAppliedOrRefused) {
  // A row is used in one of two ways. With text in `refused`, parsing must fail with that message;
  // with `refused` empty, parsing must succeed and `applied` checks that the value arrived.
  struct Case {
    std::function<void(json&)> change;
    std::string refused;  // empty: accepted
    // Must be set in every row that leaves `refused` empty, since the loop calls it there without
    // a check and calling an empty std::function throws.
    std::function<void(const shell::Manifest&)> applied = nullptr;
  };
  // The common end of the refusals. For freezePrototype the whole message is "invalid manifest:
  // `security.freezePrototype` must be false: the shell honours no other value".
  const std::string no_other = ": the shell honours no other value";
  const std::vector<Case> cases = {
      {[](json& j) { j["security"]["contentSecurityPolicy"] = "default-src 'self'"; },
       "`security.contentSecurityPolicy` must be null" + no_other},
      {[](json& j) { j["security"]["freezePrototype"] = true; },
       "`security.freezePrototype` must be false" + no_other},
      {[](json& j) { j["security"]["assetProtocol"] = true; },
       "`security.assetProtocol` must be false" + no_other},
      {[](json& j) { j["security"]["isolation"] = true; },
       "`security.isolation` must be false" + no_other},
      {[](json& j) { j["security"]["globalApiObject"] = true; },
       "`security.globalApiObject` must be false" + no_other},
      {[](json& j) { j["security"]["headers"]["X-Frame-Options"] = "DENY"; },
       "`security.headers` must be {}" + no_other},
      {[](json& j) { j["windows"][0]["create"] = true; },
       "`windows[0].create` must be false" + no_other},
      {[](json& j) { j["windows"][0]["maximizable"] = false; },
       "`windows[0].maximizable` must be true" + no_other},
      {[](json& j) { j["windows"][0]["minimizable"] = false; },
       "`windows[0].minimizable` must be true" + no_other},
      {[](json& j) { j["windows"][0]["shadow"] = false; },
       "`windows[0].shadow` must be true" + no_other},
      {[](json& j) { j["windows"][0]["transparent"] = true; },
       "`windows[0].transparent` must be false" + no_other},
      {[](json& j) { j["windows"][0]["dragDropHandler"] = true; },
       "`windows[0].dragDropHandler` must be false" + no_other},
      {[](json& j) { j["windows"][0]["proxyUrl"] = "http://127.0.0.1:3128"; },
       "`windows[0].proxyUrl` must be null" + no_other},
      {[](json& j) { j["windows"][0]["additionalBrowserArgs"] = "--disable-gpu"; },
       "`windows[0].additionalBrowserArgs` must be null" + no_other},
      {[](json& j) { j["windows"][0]["theme"] = "dark"; },
       "`windows[0].theme` must be null" + no_other},
      {[](json& j) { j["identity"]["authors"] = "Quillmarch"; },
       "`identity.authors` must be \"\"" + no_other},
      // The package takes these from the manifest (app/packaging.cmake, checked by the
      // packaging test); a listed icon that is missing stops the build's configuration.
      {[](json& j) { j["identity"]["packageName"] = "studio-other"; }, "",
       [](const shell::Manifest& m) { EXPECT_EQ(m.identity.package_name, "studio-other"); }},
      {[](json& j) { j["identity"]["description"] = "Другое описание"; }, "",
       [](const shell::Manifest& m) { EXPECT_EQ(m.identity.description, "Другое описание"); }},
      {[](json& j) { j["icons"] = {"icons/32x32.png"}; }, "",
       [](const shell::Manifest& m) {
         // The list is replaced, not extended, so the one icon must be all that remains.
         EXPECT_EQ(m.icon_files, std::vector<std::string>{"icons/32x32.png"});
       }},
  };
  const json base = json::parse(quillmarch::manifest_json());
  // Without this check, a base that is already refused would show up only as puzzling messages in
  // the rows. It also shows that dumping the parsed JSON back to text keeps it valid.
  ASSERT_TRUE(shell::parse_manifest(base.dump()).ok());
  for (const Case& c : cases) {
    json changed = base;
    c.change(changed);
    auto m = shell::parse_manifest(changed.dump());
    // The refusal text decides the branch, so a row with a forgotten message is treated as one
    // that must be accepted.
    if (c.refused.empty()) {
      ASSERT_TRUE(m.ok()) << m.error();
      c.applied(*m);
    } else {
      ASSERT_FALSE(m.ok()) << c.refused;
      EXPECT_EQ(m.error(), "invalid manifest: " + c.refused);
    }
  }
}

TEST(ParseManifest, RefusesTextThatIsNotAJsonObject) {
  // Three of the texts are not valid JSON; "[]" and the quoted string are valid but not objects,
  // and have to be refused as well.
  for (const char* text : {"", "{", "[]", "\"manifest\"", "{\"identity\": }"}) {
    auto m = shell::parse_manifest(text);
    ASSERT_FALSE(m.ok()) << text;
    // rfind with position 0 matches only at the start, so this tests the prefix. The rest is left
    // open because the message may go on differently for malformed text and for a wrong type.
    EXPECT_EQ(m.error().rfind("invalid manifest: the text is not ", 0), 0u) << m.error();
  }
}

}  // namespace
