"""GNOME's compositor for a test: Mutter, headless and Wayland only, on the test's own session
bus (where a test reaches its remote-desktop interface for real input, remote_input.py), run as
the program's user with the test's runtime folder as the session's."""

import os
import socket

WAYLAND_NAME = "wayland-e2e"


class MutterSession:
    def __init__(self, test):
        """Starts the compositor for the test (a harness.TestCase) and waits until it takes
        connections; it is ended with the test's other processes."""
        self.test = test
        # The session's runtime folder, the user's own: the compositor's socket is there, and
        # the program keeps its instance lock and hand-off socket beside it.
        self.runtime_dir = os.path.join(test.workdir, "run")
        os.mkdir(self.runtime_dir, 0o700)
        self.compositor = test.launch(
            "--headless", "--wayland", "--no-x11",
            f"--wayland-display={WAYLAND_NAME}", "--virtual-monitor", "1280x800",
            program="/usr/bin/mutter",
            env={"XDG_RUNTIME_DIR": self.runtime_dir, "DISPLAY": None})
        test.wait_until(self._accepts, "the compositor's socket")

    def _accepts(self) -> bool:
        self.test.assertTrue(self.compositor.running(), self.compositor.stderr[-3000:])
        with socket.socket(socket.AF_UNIX) as probe:
            try:
                probe.connect(os.path.join(self.runtime_dir, WAYLAND_NAME))
                return True
            except OSError:
                return False

    def client_env(self) -> dict:
        """A Wayland client's environment there, every request it makes written to its error
        stream (WAYLAND_DEBUG)."""
        return {"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": WAYLAND_NAME,
                "XDG_RUNTIME_DIR": self.runtime_dir, "DISPLAY": None, "WAYLAND_DEBUG": "client"}
