/*
 * Runs a table of names through is_windows_reserved_name and compares each answer. A device name
 * counts in either letter case and also with an extension, so nul.tar.gz is reserved, while
 * CONSOLE and COM10 are ordinary.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/core/windows_file_name.hpp"

namespace {

TEST(WindowsFileName, KnowsTheReservedNames) {
  struct Case {
    std::string name;
    bool reserved;
  };
  // The superscript digits ¹ and ³ count as port numbers, the acute accent U+00B4 does not. The
  // control character cases are split into two literals because \x01b would be read as one longer
  // hex escape.
  const Case cases[] = {
      {"CON", true},
      {"con", true},
      {"Nul", true},
      {"PRN", true},
      {"AUX", true},
      {"COM1", true},
      {"com9", true},
      {"LPT1", true},
      {"lpt0", true},
      {"COM\u00B9", true},
      {"LPT\u00B3", true},
      {"CONIN$", true},
      {"conout$", true},
      {"NUL.txt", true},
      {"nul.tar.gz", true},
      {"COM1 .log", true},
      {"CON ", true},
      {"a.", true},
      {"a ", true},
      {"...", true},
      {"a<b", true},
      {"a>b", true},
      {"a:b", true},
      {"a\"b", true},
      {"a|b", true},
      {"a?b", true},
      {"a*b", true},
      {"a\\b", true},
      {"a/b", true},
      {"a\x01"
       "b",
       true},
      {"a\x1F"
       "b",
       true},
      {"CONSOLE", false},
      {"COM", false},
      {"COM10", false},
      {"LPTX", false},
      {"NULL", false},
      {"xNUL", false},
      {"CON — 0123456789ab", false},
      {"NUL_.txt", false},
      {".NUL", false},
      {"Отчёт", false},
      {"a b", false},
      {"a.b", false},
      {".hidden", false},
      {"COM\u00B4", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::is_windows_reserved_name(c.name), c.reserved) << "\"" << c.name << "\"";
}

}  // namespace
