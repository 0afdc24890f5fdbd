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

TEST(WebViewRuntime, IsFoundOnlyByAVersionItsInstallerRecorded) {
  const wchar_t* key =
      L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
  EXPECT_EQ(shell::win32::installed_web_view_runtime(), std::nullopt);

  struct Case {
    std::wstring version;
    std::optional<std::string> found;
  } cases[] = {
      {L"", std::nullopt},
      {L"0.0.0.0", std::nullopt},
      {L"120.0.2210.144", "120.0.2210.144"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"pv", REG_SZ, c.version.c_str(),
                              static_cast<DWORD>((c.version.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(shell::win32::installed_web_view_runtime(), c.found);
  }
  // A value of another type is no version.
  const DWORD number = 120;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"pv", REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
  EXPECT_EQ(shell::win32::installed_web_view_runtime(), std::nullopt);
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

}  // namespace
