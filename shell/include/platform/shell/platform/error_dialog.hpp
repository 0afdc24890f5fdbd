#pragma once
// A failure that ends the program, told in a message dialog as well as on the error stream.

#include <string>

namespace shell {

class App;

// Shows a modal error dialog with the application's name as title and its icon, the primary
// text in bold and the secondary below, and returns once the user has closed it. Needs the
// application built (the display is open).
void show_fatal_error(App& app, const std::string& primary, const std::string& secondary);

}  // namespace shell
