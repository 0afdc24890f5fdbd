/*
 * Holds the script from shell_flags_script to two fixed pieces of text with the given origin
 * between them, compared byte for byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/page_scripts.hpp"

namespace {

TEST(ShellFlagsScript, IsTheFixedTextAroundTheStudioOrigin) {
  const std::string head = "if (location.origin === '";
  const std::string tail =
      "' && location.pathname === '/my-studio/') { window.__QUILLMARCH_REPORT_EXPORT__ = true; "
      "window.__QUILLMARCH_SHELL__ = true; }";
  // Checking the lengths first guards the expected text itself against an accidental edit.
  ASSERT_EQ(head.size(), 25u);
  ASSERT_EQ(tail.size(), 125u);
  for (std::string origin : {"https://studio.quillmarch.com", "https://studio.example.com"}) {
    std::string script = quillmarch::shell_flags_script(origin);
    EXPECT_EQ(script, head + origin + tail);
    EXPECT_EQ(script.size(), 25 + origin.size() + 125);
  }
}

}  // namespace
