/*
 * Checks the Windows command line that quote_command_line() builds from a list of arguments, both
 * as exact text and by reading it back. split_arguments() is an independent reader of the quoting
 * rules, so a wrong expected line in the table would show up as arguments that differ from those
 * given. The program's path is cut off before that reading, because it is quoted by a simpler
 * rule, which has its own test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/command_line.hpp"

namespace {

// The documented rules by which CommandLineToArgvW and the C run time read the arguments after
// the program: 2n backslashes and a quote give n backslashes and toggle quoting, 2n+1 give n
// and a literal quote, other backslashes are literal; outside quotes blanks separate.
std::vector<std::string> split_arguments(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Only tested after blanks are skipped, so blanks at the end of the line add no empty
    // argument.
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // Three backslashes and a quote, as in a\\\"b, give 3 / 2 = 1 backslash, and the odd one
        // left over makes the quote literal: a\"b.
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes: a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
        // The loop's own ++i then steps over the quote.
        continue;
      }
      arg.append(backslashes, '\\');
      // The backslashes ran to the end of the line. Going on would append the string's terminator
      // and move i past the size, where the outer loop's end test no longer matches.
      if (i == line.size()) break;
      if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
      arg += line[i];
    }
    // Added even when empty, which is how "" becomes one empty argument.
    args.push_back(std::move(arg));
  }
}

TEST(QuoteCommandLine, GivesTheExactLineAndReadsBackAsGiven) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the program
    std::string line;               // after `"C:\p.exe" `
  };
  const Case cases[] = {
      {"plain words stay bare",
       {"url.dll,FileProtocolHandler", "https://x.test/?a=1&b=2"},
       R"(url.dll,FileProtocolHandler https://x.test/?a=1&b=2)"},
      {"an empty argument is two quotes", {""}, R"("")"},
      {"a space quotes", {"C:\\Users\\A B\\Desktop"}, R"("C:\Users\A B\Desktop")"},
      {"a tab quotes", {"a\tb"}, "\"a\tb\""},
      {"a quote is escaped", {"say \"hi\""}, R"("say \"hi\"")"},
      {"a lone quote", {"\""}, R"("\"")"},
      {"backslashes before a quote are doubled", {"a\\\"b"}, R"("a\\\"b")"},
      {"backslashes before the closing quote are doubled", {"C:\\A B\\"}, R"("C:\A B\\")"},
      {"backslashes alone stay as they are", {"C:\\dir\\"}, R"(C:\dir\)"},
      {"UTF-8 passes through", {"Рабочий стол — 1"}, R"("Рабочий стол — 1")"},
      {"cmd.exe's characters mean nothing here", {"a&b|c>d^e%PATH%"}, R"(a&b|c>d^e%PATH%)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{"C:\\p.exe"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string line = shell::quote_command_line(argv);
    EXPECT_EQ(line, "\"C:\\p.exe\" " + c.line) << c.what;
    // Reading back must give the same count of arguments as well as the same text.
    EXPECT_EQ(split_arguments(line.substr(std::string("\"C:\\p.exe\" ").size())), c.args) << c.what;
  }
}

TEST(QuoteCommandLine, QuotesTheProgramAlwaysAndWithoutEscapes) {
  EXPECT_EQ(shell::quote_command_line({"C:\\Windows\\explorer.exe"}),
            "\"C:\\Windows\\explorer.exe\"");
  // The closing backslash is not doubled here, unlike in the arguments: Windows reads the
  // program's name up to the next quote and takes backslashes in it literally.
  EXPECT_EQ(shell::quote_command_line({"C:\\Program Files\\x\\"}), "\"C:\\Program Files\\x\\\"");
}

}  // namespace
