/*
 * Looks for signs of a session or accessibility bus in the environment and sets WebKit's own bus
 * variable only when there are none.
 */
#include "gtk/accessibility_bus.hpp"

#include <glib.h>

namespace shell {

namespace {

bool is_set(const char* name) {
  const char* value = g_getenv(name);
  return value != nullptr && *value != '\0';
}

bool session_bus_socket_exists() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  // A session bus may listen at this socket even when no address variable names it.
  gchar* socket = g_build_filename(runtime, "bus", nullptr);
  bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
  g_free(socket);
  return exists;
}

}  // namespace

void settle_accessibility_bus() {
  // A value set from outside wins, even an empty one.
  if (g_getenv("WEBKIT_A11Y_BUS_ADDRESS") != nullptr) return;
  if (is_set("AT_SPI_BUS_ADDRESS") || is_set("DBUS_SESSION_BUS_ADDRESS") ||
      session_bus_socket_exists())
    return;
  g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", FALSE);
}

}  // namespace shell
