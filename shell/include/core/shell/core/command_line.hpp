#pragma once
// A Windows command line from a list of arguments, in the quoting that CommandLineToArgvW and
// the C run time's argument parser undo (backslashes are literal except before a double quote).

#include <string>
#include <vector>

namespace shell {

// The arguments joined by single spaces. The first, the program, is always put in double quotes
// (a program path holds no double quote, and Windows reads the program name without escapes).
// Every other argument is quoted only when it is empty or holds a space, a tab, a line feed, a
// vertical tab or a double quote: inside quotes each double quote becomes \" and the backslashes
// before a double quote or the closing quote are doubled.
std::string quote_command_line(const std::vector<std::string>& argv);

}  // namespace shell
