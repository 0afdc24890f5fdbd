// The profile folder and the web view runtime's lookup, in the test's own Wine prefix.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/platform/profile_folder.hpp"
#include "shell/win32/utf16.hpp"
#include "shell/win32/web_view_runtime.hpp"

namespace {

TEST(KnownFolders, TheProfileIsTheUsersFolderOfTheSystem) {
  const std::optional<std::string> folder = shell::profile_folder();
  ASSERT_TRUE(folder.has_value());
  wchar_t profile[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
  EXPECT_EQ(*folder, shell::win32::to_utf8(profile));
  const DWORD attributes = GetFileAttributesW(profile);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << *folder;
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << *folder;
}

// This test program has no WebView2Loader.dll beside it: whatever the registry records, the
// runtime cannot be created, so it counts as missing.
TEST(WebViewRuntime, IsMissingWithoutTheLoaderBesideTheProgram) {
  const wchar_t* key =
      L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  const wchar_t version[] = L"120.0.2210.144";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"pv", REG_SZ, version, sizeof version),
            ERROR_SUCCESS);
  EXPECT_EQ(shell::win32::installed_web_view_runtime(), std::nullopt);
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

}  // namespace
