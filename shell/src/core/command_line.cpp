#include "shell/core/command_line.hpp"

namespace shell {

namespace {

void append_argument(std::string& line, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, then one more escapes the quote itself.
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // Before the closing quote they are doubled so that it stays a quote.
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string quote_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i == 0) {
      line += '"' + argv[0] + '"';
      continue;
    }
    line += ' ';
    append_argument(line, argv[i]);
  }
  return line;
}

}  // namespace shell
