"""A Wine session of a Windows end-to-end test: a Wine prefix and a home folder of its own,
made fresh for the test, and an Xvfb display of its own (tests/e2e/x11.py).

Wine's prefix links the user's Desktop and Documents to $HOME, so a test that shares either
could see another's files: every test gets both new, and they go when it ends.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "e2e"))
import x11  # noqa: E402

TIMEOUT = 60.0
CONFIG = None


def parse_config() -> argparse.Namespace:
    parser = argparse.ArgumentParser()
    for name in ("--program", "--installer", "--window-texts", "--window-frame", "--manifest", "--wine",
                 "--wineserver", "--work"):
        parser.add_argument(name, required=True)
    # The stand-in WebView2 loader (tests/windows/webview2_standin/), in builds with the SDK.
    parser.add_argument("--standin")
    config, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    return config


def to_windows_path(path: str) -> str:
    """A path of this machine as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineTestCase(unittest.TestCase):
    """Each test: a new prefix, home and display; every Wine process of it ends with the test."""

    def setUp(self):
        self.work = os.path.join(CONFIG.work, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.prefix = os.path.join(self.work, "prefix")
        self.xvfb = x11.Xvfb(os.path.join(self.work, "xvfb.log"))
        self.display = self.xvfb.start(TIMEOUT)
        self.addCleanup(self._end_session)
        started = time.monotonic()
        # The prefix is made without a display: nothing of Wine's set-up shows on the test's.
        made = self.wine("wineboot", "--init", display=False, timeout=300)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.wait_session_end()
        self.prefix_seconds = time.monotonic() - started

    def environment(self, display: bool = True) -> dict:
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "WAYLAND_", "DISPLAY"))}
        env.update(WINEPREFIX=self.prefix, HOME=self.home, WINEDEBUG="-all",
                   # No offer to install Wine's .NET and HTML engines into the new prefix.
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        if display:
            env["DISPLAY"] = self.display
        return env

    def wine(self, *argv: str, display: bool = True, timeout: float = TIMEOUT):
        """Runs a program of the session to its end."""
        return subprocess.run([CONFIG.wine, *argv], env=self.environment(display),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                              text=True, encoding="utf-8", errors="replace")

    def start(self, *argv: str, name: str) -> subprocess.Popen:
        """Starts a program of the session; its streams go to files of the test."""
        out = open(os.path.join(self.work, name + ".out"), "wb")
        err = open(os.path.join(self.work, name + ".err"), "wb")
        self.addCleanup(out.close)
        self.addCleanup(err.close)
        return subprocess.Popen([CONFIG.wine, *argv], env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err)

    def output(self, name: str, stream: str = "err") -> str:
        with open(os.path.join(self.work, f"{name}.{stream}"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_session_end(self, timeout: float = TIMEOUT) -> None:
        """Waits until every program of the session has ended and the server is gone."""
        subprocess.run([CONFIG.wineserver, "--wait"], env=self.environment(False),
                       timeout=timeout, check=False)

    def window_texts(self, title: str) -> list[tuple]:
        """The visible top-level windows titled `title` with their children, as Wine has them:
        (depth, class, (left, top, right, bottom), text)."""
        result = self.wine(CONFIG.window_texts, title)
        rows = []
        for line in result.stdout.splitlines():
            depth, class_name, left, top, right, bottom, text = (line.split(" ", 6) + [""])[:7]
            rows.append((int(depth), class_name, (int(left), int(top), int(right), int(bottom)),
                         text.replace("\\n", "\n")))
        return rows

    def x_windows(self, title: str) -> list[str]:
        """The X windows of the display named exactly `title` that are mapped."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               env={**os.environ, "DISPLAY": self.display},
                               capture_output=True, text=True)
        return found.stdout.split()

    def xdotool(self, *args: str) -> None:
        subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                       check=True, capture_output=True)

    def screenshot(self, name: str) -> str:
        path = os.path.join(self.work, name + ".png")
        subprocess.run(["import", "-window", "root", path],
                       env={**os.environ, "DISPLAY": self.display}, check=True)
        return path

    def wait_until(self, condition, what: str, timeout: float = TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {what}")
            time.sleep(0.1)

    def _end_session(self) -> None:
        subprocess.run([CONFIG.wineserver, "--kill"], env=self.environment(False), check=False,
                       capture_output=True, timeout=TIMEOUT)
        self.xvfb.stop()
        # The prefix is large; a failed test keeps its logs and screenshots.
        shutil.rmtree(self.prefix, ignore_errors=True)


def main() -> None:
    global CONFIG
    CONFIG = parse_config()
    unittest.main(verbosity=2)
