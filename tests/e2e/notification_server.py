"""A stand-in for the desktop's notification server (org.freedesktop.Notifications) on a
test's session bus.

Run with Debian's python3 (python3-gi): notification_server.py LOG. It owns the name, answers
as a server with actions does, writes each call it gets to LOG (one JSON object a line:
{"call": "Notify", "id": ..., "app_name": ..., ...}) and, once it owns the name, the line
"ready" on its standard output. Each line on its standard input is a signal to emit to the
caller of the notification it names: {"signal": "ActionInvoked", "id": 1, "args": ["default"]}
(ActivationToken: args [token]; NotificationClosed: args [reason]); with "forged": true, the
same signal comes from another connection to the bus, which does not own the name. The line
{"release": true} gives the name up (the server stays on the bus), so that another can take
it; signals of a server that does not own the name go to every listener."""

import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
</interface></node>
"""
# As GNOME Shell's: it reads markup in the text.
CAPABILITIES = ["actions", "body", "body-markup", "persistence"]
SIGNATURES = {"ActionInvoked": "(us)", "ActivationToken": "(us)", "NotificationClosed": "(uu)"}


class Server:
    def __init__(self, log_path: str):
        self.log = open(log_path, "a", encoding="utf-8")
        self.connection = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.next_id = 1
        self.callers = {}  # notification id -> unique bus name of the caller
        self.pending = b""  # the start of a command line not yet complete
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        self.connection.register_object(PATH, info, self.on_call)
        self.owner_id = Gio.bus_own_name_on_connection(
            self.connection, NAME, Gio.BusNameOwnerFlags.NONE, self.on_name_acquired,
            self.on_name_lost)
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, self.on_command)

    def record(self, entry: dict) -> None:
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (CAPABILITIES,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "e2e", "1", "1.2")))
        elif method == "Notify":
            app_name, replaces, app_icon, summary, body, actions, hints, timeout = \
                parameters.unpack()
            number = replaces or self.next_id
            if not replaces:
                self.next_id += 1
            self.callers[number] = sender
            self.record({"call": "Notify", "id": number, "app_name": app_name,
                         "replaces_id": replaces, "app_icon": app_icon, "summary": summary,
                         "body": body, "actions": actions,
                         "hints": {key: value if isinstance(value, (str, int, bool)) else "..."
                                   for key, value in hints.items()},
                         "expire_timeout": timeout})
            invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "CloseNotification":
            (number,) = parameters.unpack()
            self.record({"call": "CloseNotification", "id": number})
            invocation.return_value(None)
            if number in self.callers:
                self.emit("NotificationClosed", number, [3])  # closed by a call
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def emit(self, signal: str, number: int, args: list, forged: bool = False) -> None:
        connection = self.connection
        if forged:
            address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
            connection = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        connection.emit_signal(self.callers.get(number), PATH, NAME, signal,
                               GLib.Variant(SIGNATURES[signal], (number, *args)))
        connection.flush_sync()
        if signal == "NotificationClosed":
            self.callers.pop(number, None)

    def on_command(self, channel, condition):
        # Unbuffered: lines that come together must not wait in a buffer the watch cannot see.
        chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:
            loop.quit()
            return False
        self.pending += chunk
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            command = json.loads(line)
            if command.get("release"):
                Gio.bus_unown_name(self.owner_id)
                self.connection.flush_sync()
                continue
            self.emit(command["signal"], command["id"], command["args"],
                      command.get("forged", False))
        return True

    def on_name_acquired(self, connection, name):
        print("ready", flush=True)

    def on_name_lost(self, connection, name):
        print(f"lost the name {name}", file=sys.stderr, flush=True)
        os._exit(1)


if __name__ == "__main__":
    Server(sys.argv[1])
    loop = GLib.MainLoop()
    loop.run()
