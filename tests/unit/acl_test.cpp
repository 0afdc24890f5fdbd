/*
 * Checks which commands a page may call, by window label and page address, and which manifests are
 * refused with what text. The first group runs against the program's own manifest, loaded afresh
 * by a fixture for each test, so a change of its grants shows up here. The rest use small
 * manifests put together as text, or call the glob matcher directly. Refusals are compared word
 * for word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "main/manifest_data.hpp"
#include "main/studio_origin.hpp"
#include "shell/core/acl.hpp"
#include "shell/core/context.hpp"

namespace {

const std::vector<std::string> kReportCommands = {"begin_report_export", "write_report_piece",
                                                  "finish_report_export", "open_report_export"};

std::string refusal(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}

class ProgramGrants : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may rely on host_ and
  // acl_. The ACL is copied out because the context ends with this function.
  void SetUp() override {
    auto origin = quillmarch::studio_origin();
    ASSERT_TRUE(origin.ok()) << origin.error();
    host_ = origin->host;
    auto context = shell::make_context(quillmarch::manifest_json(), nullptr, {}, {});
    ASSERT_TRUE(context.ok()) << context.error();
    acl_ = context->acl;
  }

  // The flag is false for an outside page and true for local content. It decides, not the address:
  // an empty address is refused with false but is what the tests give for local content.
  shell::PageAddress remote(const std::string& address) const { return {false, address}; }
  std::string upper_host() const {
    std::string h = host_;
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::toupper(c); });
    return h;
  }

  std::string host_;
  shell::Acl acl_;
};

TEST_F(ProgramGrants, StudioPageMayCallReportCommandsOnly) {
  struct Case {
    std::string address;
    bool allowed;
  };
  const std::string h = host_;
  // Scheme, host, port and path must all fit; query, fragment and user information are free. So
  // /my-studio/?report=7&x=1#top passes with the path /my-studio/, while /my-studio/deeper/?q
  // fails on its path. /my%2Dstudio/ fails although %2D is a hyphen: the escape does not count as
  // the character it stands for.
  const std::vector<Case> cases = {
      {"https://" + h + "/my-studio/", true},
      {"https://" + h + "/my-studio/?report=7&x=1#top", true},
      {"https://" + h + "/my-studio/?", true},
      {"https://" + h + "/my-studio/#", true},
      {"https://" + h + ":443/my-studio/", true},          // the default port
      {"https://" + upper_host() + "/my-studio/", true},   // hosts are case-insensitive
      {"https://user:secret@" + h + "/my-studio/", true},  // user information not named
      {"https://" + h + "/my-studio", false},
      {"https://" + h + "/my-studio/deeper", false},
      {"https://" + h + "/my-studio/deeper/?q", false},
      {"https://" + h + "/", false},
      {"https://" + h, false},
      {"https://" + h + "/My-Studio/", false},
      {"https://" + h + "/my%2Dstudio/", false},
      {"http://" + h + "/my-studio/", false},
      {"wss://" + h + "/my-studio/", false},
      {"https://" + h + ":8443/my-studio/", false},
      {"https://" + h + "./my-studio/", false},     // trailing dot
      {"https://www." + h + "/my-studio/", false},  // sub-domain
      {"https://" + h + ".evil.test/my-studio/", false},
      {"not an address", false},
      {"", false},
  };
  for (const Case& c : cases) {
    for (const std::string& command : kReportCommands) {
      auto r = acl_.check(command, "main", remote(c.address));
      EXPECT_EQ(r.ok(), c.allowed) << c.address << " " << command;
      if (!r.ok()) {
        EXPECT_EQ(r.error(), refusal(command));
      }
    }
    // The studio page gets no built-in command of the shell.
    EXPECT_FALSE(acl_.check("app_name", "main", remote(c.address)).ok()) << c.address;
  }
}

TEST_F(ProgramGrants, OnlyTheWindowMainIsGranted) {
  const auto page = remote("https://" + host_ + "/my-studio/");
  // Near misses of main, and * to show that a wildcard means nothing on the label's side. Page and
  // commands are ones that main is granted, so the label alone causes the refusal.
  for (const char* label : {"other", "Main", "main2", "mai", "", "*"}) {
    auto r = acl_.check("begin_report_export", label, page);
    // ASSERT rather than EXPECT, because only a refused result has an error to compare.
    ASSERT_FALSE(r.ok()) << label;
    EXPECT_EQ(r.error(), refusal("begin_report_export"));
    EXPECT_FALSE(acl_.check("app_name", label, shell::PageAddress{true, ""}).ok()) << label;
  }
}

TEST_F(ProgramGrants, LocalContentGetsTheShellsCommandsButNotTheReportCommands) {
  const shell::PageAddress local{true, ""};
  for (const std::string& command : kReportCommands) {
    auto r = acl_.check(command, "main", local);
    ASSERT_FALSE(r.ok()) << command;
    EXPECT_EQ(r.error(), refusal(command));
  }
  for (const char* command : {"app_name", "app_version", "window_inner_size"})
    EXPECT_TRUE(acl_.check(command, "main", local).ok()) << command;
}

TEST_F(ProgramGrants, UnknownCommandIsRefusedByNameAsCalled) {
  for (const auto& page :
       {remote("https://" + host_ + "/my-studio/"), shell::PageAddress{true, ""}}) {
    // Trimming would turn some of these into granted names: "begin_report_export " for the studio
    // page, "app_name\n" for local content. The refusal must repeat the name with its space or
    // line break intact.
    for (const char* command :
         {"no_such_command", "Begin_Report_Export", "begin_report_export ", "", "app_name\n"}) {
      auto r = acl_.check(command, "main", page);
      ASSERT_FALSE(r.ok()) << command;
      EXPECT_EQ(r.error(), refusal(command));
    }
  }
}

TEST(WindowPattern, GlobMatching) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // `*` stands for any run, also an empty one, and `?` for exactly one character; the whole label
  // must be used up. For *ai*n* against main the first star takes m and the other two take
  // nothing. a*b*c fails on aXbYbZ for want of a final c. Brackets are plain characters.
  const std::vector<Case> cases = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "MAIN", false},
      {"*", "", true},
      {"*", "anything", true},
      {"m*", "main", true},
      {"*n", "main", true},
      {"*a*", "main", true},
      {"m*x", "main", false},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"*ai*n*", "main", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"", "", true},
      {"", "main", false},
      {"[m]ain", "main", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::Acl::window_matches(c.pattern, c.label), c.matches)
        << c.pattern << " ~ " << c.label;
}

// A manifest with room for the grants under test.
std::string manifest_with(const std::string& permissions, const std::string& grants) {
  // Both arguments go in as raw JSON arrays, without escaping. Tests below find the window's
  // address in this text and replace it, so its spelling here and in their searches must agree.
  return R"({"identity": {"productName": "P", "version": "1.0.0", "identifier": "x.y",
                          "packageName": "p", "description": "", "authors": ""},
             "windows": [{"label": "w", "url": "https://a.test/", "title": "T",
                          "innerSize": {"width": 10, "height": 10}}],
             "permissions": )" +
         permissions + R"(, "grants": )" + grants + "}";
}

TEST(Acl, ADenyOfAMatchingGrantWins) {
  // g1 allows a and b in every window, for local content and one outside host; g2 denies b, but
  // just for local content in windows starting with w. A deny counts only where its own grant
  // matches both window and page.
  auto context =
      shell::make_context(manifest_with(R"([{"identifier": "all", "allow": ["a", "b"]},
                        {"identifier": "no-b", "allow": [], "deny": ["b"]}])",
                                        R"([{"identifier": "g1", "windows": ["*"], "local": true,
                         "remote": ["https://a.test/"], "permissions": ["all"]},
                        {"identifier": "g2", "windows": ["w*"], "local": true,
                         "permissions": ["no-b"]}])"),
                          nullptr, {}, {});
  ASSERT_TRUE(context.ok()) << context.error();
  const shell::Acl& acl = context->acl;
  // The page's path is /x, with a query, while g1's remote address has just the root path; the
  // checks below still expect it to be covered.
  const shell::PageAddress local{true, ""}, page{false, "https://a.test/x?y"};
  EXPECT_TRUE(acl.check("a", "w", local).ok());
  EXPECT_FALSE(acl.check("b", "w", local).ok());     // g2 matches and denies
  EXPECT_TRUE(acl.check("b", "other", local).ok());  // g2 does not match the window
  EXPECT_TRUE(acl.check("b", "w", page).ok());       // g2 does not cover outside pages
  EXPECT_FALSE(acl.check("b", "w", shell::PageAddress{false, "https://b.test/"}).ok());
}

TEST(ApplicationContext, RefusesWithATextSayingWhatIsWrong) {
  const std::string prefix = "failed to construct the application context: ";
  struct Case {
    std::string manifest;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{}", "invalid manifest: missing key `identity`"},
      {manifest_with("[]", R"([{"identifier": "g", "windows": ["w"], "permissions": ["p"]}])"),
       "the grant \"g\" names the unknown permission \"p\""},
      {manifest_with(R"([{"identifier": "core:app:default", "allow": []}])", "[]"),
       "the permission \"core:app:default\" has the name of a built-in permission set"},
      {manifest_with("[]", R"([{"identifier": "g", "windows": ["w"], "permissions": [],
                                 "remote": ["https://a b.test/"]}])"),
       "the address \"https://a b.test/\" of grant \"g\" is not a valid URL"},
  };
  for (const Case& c : cases) {
    auto r = shell::make_context(c.manifest, nullptr, {}, {});
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), prefix + c.error);
  }

  std::string bad_start = manifest_with("[]", "[]");
  // 15 is the length of the address being replaced. The new one opens an IPv6 bracket that is
  // never closed, so it cannot be parsed.
  bad_start.replace(bad_start.find("https://a.test/"), 15, "https://[::1/my-studio/");
  auto r = shell::make_context(bad_start, nullptr, {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), prefix +
                           "the start address \"https://[::1/my-studio/\" of window \"w\" "
                           "is not a valid URL");

  std::string local_start = manifest_with("[]", "[]");
  // 17 counts the address with its two quotes, so that the replacement can end one JSON value and
  // add a second key. The null content passed next leaves the local start page nothing to come
  // from.
  local_start.replace(local_start.find("\"https://a.test/\""), 17,
                      "\"index.html\", \"external\": false");
  r = shell::make_context(local_start, nullptr, {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), prefix + "window \"w\" starts on local content, but there is none");
}

TEST(ApplicationContext, KeepsWhatItIsGiven) {
  std::vector<shell::TrustedCertificate> certs = {{"a.test", "/tmp/a.pem"}};
  auto r = shell::make_context(quillmarch::manifest_json(), nullptr, {1, 2, 3}, certs);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->manifest.identity.identifier, "com.quillmarch.studio");
  // The outer parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(r->window_icon_png, (std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_EQ(r->trusted_certificates.size(), 1u);
  EXPECT_EQ(r->trusted_certificates[0].host, "a.test");
  EXPECT_EQ(r->content, nullptr);
  EXPECT_EQ(r->acl.rules().size(), 2u);
}

}  // namespace
