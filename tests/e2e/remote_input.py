"""Keys for a headless Mutter, as a user types them: a remote desktop session of the
compositor (org.gnome.Mutter.RemoteDesktop on its session bus) and its virtual keyboard.

Mutter ends a session when the D-Bus client that made it goes away, so the session lives in a
process of its own: `RemoteInput(bus_address, timeout)` starts this file as a script, which
makes and starts the session and its keyboard, then carries out one command a line and
answers each with a line: `keys <keysym>[+<keysym>...]` (X keysym names, pressed in order and
released in reverse: `Control_L+plus`).
"""

import select
import subprocess
import sys

_BUS_NAME = "org.gnome.Mutter.RemoteDesktop"


class RemoteInput:
    def __init__(self, bus_address: str, timeout: float):
        self._timeout = timeout
        self._proc = subprocess.Popen(
            ["/usr/bin/python3", "-I", __file__, bus_address], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
        self._answer("the remote desktop session")

    def keys(self, *combos: str) -> None:
        """Each combo of key names (X keysym names: F11, Control_L+plus) typed in turn."""
        for combo in combos:
            self._do(f"keys {combo}")

    def close(self) -> None:
        if self._proc.poll() is None:
            self._proc.kill()
        self._proc.wait()
        for stream in (self._proc.stdin, self._proc.stdout, self._proc.stderr):
            stream.close()

    def _do(self, command: str) -> None:
        self._proc.stdin.write(command + "\n")
        self._proc.stdin.flush()
        self._answer(command)

    def _answer(self, what: str) -> None:
        # The script writes whole lines and nothing unasked: a ready pipe holds the answer.
        ready, _, _ = select.select([self._proc.stdout], [], [], self._timeout)
        line = self._proc.stdout.readline() if ready else "no answer in time"
        if line != "ok\n":
            self._proc.kill()
            errors = self._proc.stderr.read()[-3000:]
            self.close()
            raise AssertionError(f"remote input: {what} failed: {line.strip()}\n{errors}")


def _main(bus_address: str) -> None:
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, Gio, GLib

    bus = Gio.DBusConnection.new_for_address_sync(
        bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(path, interface, method, args=None):
        return bus.call_sync(_BUS_NAME, path, interface, method, args, None,
                             Gio.DBusCallFlags.NONE, 30000, None)

    session = call("/org/gnome/Mutter/RemoteDesktop", _BUS_NAME, "CreateSession").unpack()[0]
    interface = _BUS_NAME + ".Session"
    call(session, interface, "Start")
    # Mutter makes the virtual keyboard at its first key; till then the seat has no keyboard,
    # and no window has the keyboard focus. A modifier alone types nothing.
    for pressed in (True, False):
        call(session, interface, "NotifyKeyboardKeysym",
             GLib.Variant("(ub)", (Gdk.KEY_Shift_L, pressed)))
    print("ok", flush=True)
    for line in sys.stdin:
        command, _, argument = line.strip().partition(" ")
        try:
            if command == "keys":
                keysyms = [Gdk.keyval_from_name(name) for name in argument.split("+")]
                if Gdk.KEY_VoidSymbol in keysyms:
                    raise ValueError(f"unknown key in {argument}")
                for keysym in keysyms:
                    call(session, interface, "NotifyKeyboardKeysym",
                         GLib.Variant("(ub)", (keysym, True)))
                for keysym in reversed(keysyms):
                    call(session, interface, "NotifyKeyboardKeysym",
                         GLib.Variant("(ub)", (keysym, False)))
            else:
                raise ValueError(f"unknown command {command}")
            print("ok", flush=True)
        except Exception as failure:  # the test reads it from the answer
            print(f"error: {failure}", flush=True)


if __name__ == "__main__":
    _main(sys.argv[1])
