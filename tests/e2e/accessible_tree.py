"""What a screen reader finds of a process over AT-SPI: the accessible tree of its application.

A test calls `nodes(bus_address, pid)`: this file then runs as a script in a new Python
process, so that the AT-SPI library, which keeps its connection to the accessibility bus for
the life of a process, meets only the bus of the one test. It finds the accessibility bus as
a screen reader does, by asking the session bus at bus_address (org.a11y.Bus), walks the tree
of the application whose process is pid, down into the web view's page, which its web process
serves, and prints every node as a line of JSON.
"""

import json
import os
import subprocess
import sys

# Deep enough for a page's elements inside the window, the web view and the document.
_MAX_DEPTH = 40
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# What a desktop session gives a program: the toolkit's bridge on, and WebKit finding the
# accessibility bus itself (the harness turns both off).
ACCESSIBLE = {"NO_AT_BRIDGE": None, "WEBKIT_A11Y_BUS_ADDRESS": None}


class ScreenReader:
    """For a harness.TestCase: the accessibility bus of a desktop session, and the program's
    tree as a screen reader reads it."""

    def start_accessibility_bus(self) -> None:
        """Starts AT-SPI's bus launcher on the test's session bus, as the program's user, and
        waits until it answers there. Without a display: it would name its bus on the shared X
        server's root window too, where the name would outlive the test."""
        launcher = self.launch("--launch-immediately", program=BUS_LAUNCHER,
                               env={"DISPLAY": None})

        def named():
            self.assertTrue(launcher.running(), launcher.stderr[-3000:])
            return bus_name_owned(self.bus.address, "org.a11y.Bus")
        self.wait_until(named, "the accessibility bus")

    def wait_tree_holds(self, program, user, expected: list[tuple[str, str]]) -> list[dict]:
        """The program's accessible tree once its nodes on the screen hold every (role, text)
        pair, a node's text being its name or, without one, its text; returns those nodes."""
        last = []

        def holds():
            last[:] = nodes(self.bus.address, program.pid, user)
            shown = [n for n in last if n["showing"]]
            found = {(n["role"], n["name"] or (n["text"] or "").strip()) for n in shown}
            return all(pair in found for pair in expected) and shown
        try:
            return self.wait_until(holds, f"the accessible tree to hold {expected}",
                                   interval=0.5)
        except AssertionError as failure:
            tree = "\n".join("  " * n["depth"] + f"{n['role']} {n['name']!r} {n['text']!r}"
                             + ("" if n["showing"] else " (not showing)") for n in last)
            raise AssertionError(f"{failure}; the tree last read:\n{tree}") from None


def nodes(bus_address: str, pid: int, user=None, timeout: float = 60) -> list[dict]:
    """The nodes of pid's accessible tree, depth first: {"depth", "role", "name", "text",
    "showing"} ("text": what the node's text interface holds, None without one; "showing":
    whether it is on the screen, what a screen reader reads). Empty when pid has no
    application on the accessibility bus (yet). Read as user (a program_user.User; None: as
    this process), which should be the program's own, as with a screen reader: asked by root,
    the program's toolkit answers with an empty tree."""
    env = {"DBUS_SESSION_BUS_ADDRESS": bus_address, "PATH": "/usr/bin:/bin",
           "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1"}
    as_user = {} if user is None else {"user": user.uid, "group": user.gid, "extra_groups": []}
    done = subprocess.run(["/usr/bin/python3", "-I", os.path.abspath(__file__), str(pid)],
                          env=env, capture_output=True, text=True, timeout=timeout, **as_user)
    if done.returncode != 0:
        raise AssertionError(f"the accessible tree could not be read:\n{done.stderr[-3000:]}")
    return [json.loads(line) for line in done.stdout.splitlines()]


def bus_name_owned(bus_address: str, name: str) -> bool:
    """Whether someone owns name on the bus at bus_address."""
    done = subprocess.run(["gdbus", "call", "--address", bus_address, "--dest",
                           "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                           "--method", "org.freedesktop.DBus.NameHasOwner", name],
                          capture_output=True, text=True, timeout=30, check=True)
    return done.stdout.strip() == "(true,)"


def _walk(Atspi, GLib, accessible, depth: int):
    # A page changes while it is read (the error page counts down): a node gone by the time it
    # is asked about is left out of this reading, as a screen reader skips it; the test reads
    # again.
    try:
        text = None
        if "Text" in accessible.get_interfaces():
            text = Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))
        showing = accessible.get_state_set().contains(Atspi.StateType.SHOWING)
        node = {"depth": depth, "role": accessible.get_role_name(),
                "name": accessible.get_name(), "text": text, "showing": showing}
        children = [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]
    except GLib.Error:
        return
    yield node
    if depth < _MAX_DEPTH:
        for child in children:
            if child is not None:
                yield from _walk(Atspi, GLib, child, depth + 1)


def _main(pid: int) -> None:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    Atspi.init()
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            for node in _walk(Atspi, GLib, application, 0):
                print(json.dumps(node, ensure_ascii=False))
            return


if __name__ == "__main__":
    _main(int(sys.argv[1]))
