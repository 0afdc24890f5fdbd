/*
 * Checks how a second program instance's message is turned into a working folder and arguments,
 * along with the names derived from the application identifier and the text shown when the
 * WebView2 runtime is missing. copied_handoff() chooses the format by the message's identifier and
 * must settle the identifier and size before it touches the data. The table enforces that order by
 * passing an address that cannot be read wherever a refusal is due.
 */
#include "core/copied_handoff.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/web_view_runtime.hpp"

namespace {

namespace si = shell::single_instance;

TEST(InstanceNames, AreTheIdentifierWithTheirSuffixes) {
  const si::InstanceNames names = si::instance_names("com.quillmarch.studio");
  EXPECT_EQ(names.window_class, "com.quillmarch.studio-sic");
  EXPECT_EQ(names.window_title, "com.quillmarch.studio-siw");
  EXPECT_EQ(names.mutex, "com.quillmarch.studio-sim");
}

TEST(CopiedHandoff, DecodesBothFormsAndReadsNothingOfAnythingElse) {
  // A pointer that must never be read: any read of it crashes the test.
  const void* unreadable = reinterpret_cast<const void*>(std::uintptr_t{16});
  // The length is given because the text holds NULs: 10 bytes of folder, a NUL, 5 of "q.exe", a
  // NUL and 3 of "--x" make 20.
  const std::string current("C:\\Users\\u\0q.exe\0--x", 20);
  // The older form separates its fields with "|" and ends at the first NUL, so the "after" behind
  // it must not show up in the arguments.
  const std::string older("C:\\w|q.exe|a b\0after", 20);
  struct Case {
    // Compared at full width: (1 << 32) | 1543 would pass for 1543 if it were cut to 32 bits.
    std::uint64_t id;
    const void* data;
    std::size_t size;
    // A known identifier with no bytes gives an empty handoff, whether or not the pointer is null;
    // nullopt means the message was not accepted.
    std::optional<si::Handoff> handoff;
  } cases[] = {
      {1543, current.data(), current.size(), si::Handoff{{"q.exe", "--x"}, "C:\\Users\\u"}},
      {1542, older.data(), older.size(), si::Handoff{{"q.exe", "a b"}, "C:\\w"}},
      {1543, nullptr, 0, si::Handoff{{}, ""}},
      {1543, current.data(), 0, si::Handoff{{}, ""}},
      // Other identifiers, another message's data among them: passed over unread.
      {1544, unreadable, 100, std::nullopt},
      {0, unreadable, 1, std::nullopt},
      {(std::uint64_t{1} << 32) | 1543, unreadable, 1, std::nullopt},
      // A byte count beyond the limit, or without bytes: refused before any read.
      {1543, unreadable, std::size_t{si::kMaxPayloadSize} + 1, std::nullopt},
      {1542, nullptr, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<si::Handoff> handoff = si::copied_handoff(c.id, c.data, c.size);
    // Fatal, because the lines below dereference the expected value on the strength of the two
    // agreeing.
    ASSERT_EQ(handoff.has_value(), c.handoff.has_value()) << c.id << " " << c.size;
    if (!handoff) continue;
    EXPECT_EQ(handoff->cwd, c.handoff->cwd);
    EXPECT_EQ(handoff->args, c.handoff->args);
  }
}

TEST(WebViewRuntime, TheMissingRuntimeTextIsThreeParagraphsWithTheDownloadLink) {
  EXPECT_STREQ(shell::web_view_runtime::kMissingRuntimeTitle, "Error");
  EXPECT_EQ(shell::web_view_runtime::missing_runtime_text(),
            "Could not find the WebView2 Runtime.\n"
            "\n"
            "Make sure it is installed or download it from "
            "<a href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">"
            "https://developer.microsoft.com/microsoft-edge/webview2/</a>\n"
            "\n"
            "You may have it installed on another user account, but it is not available for "
            "this one.\n");
}

}  // namespace
