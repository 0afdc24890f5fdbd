#pragma once
// What the program holds once for all its windows: the connection to the session bus, the kept
// permission answers and the one listener of the web context's downloads. A window reaches
// them through the application; none keeps a copy of its own.

#include <webkit2/webkit2.h>

#include "gtk/permission_answers.hpp"
#include "gtk/session_bus.hpp"
#include "gtk/signal_connection.hpp"

namespace shell {

struct ProgramServices {
  SessionBus session_bus;
  PermissionAnswerFolders permission_answers;
  // The web context's "download-started", handed to the window whose view it is; a download
  // of no window's view never starts.
  SignalConnection download_listener;
};

}  // namespace shell
