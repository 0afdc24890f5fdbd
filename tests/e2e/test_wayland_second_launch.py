"""On GNOME's compositor (Mutter, headless, Wayland only): the window opens on the studio page,
and a second launch hands its activation token to the running window, which presents itself
to the compositor with it.

The program runs with WAYLAND_DEBUG=client: its error stream then holds every request it makes
of the compositor, which is what these tests read (the toplevels it made, the tokens it
activated with). Mutter grants a token only to a client with a recent user input, so a token
here is the launcher's word alone and Mutter does not move the focus for it: what is tested is
that the token reaches the compositor from the raised window."""

import os
import re
import socket

import harness
from harness import STUDIO_PAGE

WAYLAND_NAME = "wayland-e2e"
# The requests of the program's Wayland client, as WAYLAND_DEBUG writes them.
NEW_TOPLEVEL = re.compile(r"-> xdg_surface@\d+\.get_toplevel\(")
ACTIVATE = re.compile(r'-> xdg_activation_v1@\d+\.activate\("([^"]*)", wl_surface@\d+\)')

READ_FLAGS = """
function flag(name) { return name in window ? window[name] : 'absent'; }
window.flagsAtStart = {shell: flag('__QUILLMARCH_SHELL__'),
                       export: flag('__QUILLMARCH_REPORT_EXPORT__')};
"""
STUDIO = harness.page("""
  const load = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', load);
  report('load', {load: load, flags: flagsAtStart});
""", head=f"<script>{READ_FLAGS}</script>")


class WaylandTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.serve(STUDIO_PAGE, STUDIO)
        # The session's runtime folder, the user's own: the compositor's socket is there, and
        # the program keeps its instance lock and hand-off socket beside it.
        self.runtime_dir = os.path.join(self.workdir, "run")
        os.mkdir(self.runtime_dir, 0o700)
        self.compositor = self.launch(
            "--", "mutter", "--headless", "--wayland", "--no-x11",
            f"--wayland-display={WAYLAND_NAME}", "--virtual-monitor", "1280x800",
            program="/usr/bin/dbus-run-session",
            env={"XDG_RUNTIME_DIR": self.runtime_dir, "DISPLAY": None})
        self.wait_until(self.compositor_accepts, "the compositor's socket")

    def compositor_accepts(self) -> bool:
        self.assertTrue(self.compositor.running(), self.compositor.stderr[-3000:])
        with socket.socket(socket.AF_UNIX) as probe:
            try:
                probe.connect(os.path.join(self.runtime_dir, WAYLAND_NAME))
                return True
            except OSError:
                return False

    def launch_on_wayland(self, *args, env=None):
        return self.launch(*args, env={
            "GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": WAYLAND_NAME,
            "XDG_RUNTIME_DIR": self.runtime_dir, "DISPLAY": None, "WAYLAND_DEBUG": "client",
            **(env or {})})

    def start_first(self):
        first = self.launch_on_wayland()
        self.assertEqual(self.wait_report("load"),
                         {"load": 1, "flags": {"shell": True, "export": True}})
        self.assertEqual(len(NEW_TOPLEVEL.findall(first.stderr)), 1)
        return first

    def test_window_opens_on_the_studio_page_with_its_flags(self):
        first = self.start_first()
        self.assertTrue(first.running())

    def test_second_launch_hands_its_token_to_the_window_it_raises(self):
        first = self.start_first()
        # (name, the second launch's token variables, the token the window is activated with;
        # None: one the window asked the compositor for, as without a launcher)
        cases = (
            ("no token", {}, None),
            ("Wayland launcher", {"XDG_ACTIVATION_TOKEN": "e2e-wl-token"}, "e2e-wl-token"),
            ("X11 startup notification", {"DESKTOP_STARTUP_ID": "e2e-sn-1_TIME7"},
             "e2e-sn-1_TIME7"),
            ("a forged token", {"XDG_ACTIVATION_TOKEN": 'forged", wl_surface@1) x("'}, None),
        )
        for name, token_env, activated_with in cases:
            with self.subTest(name):
                before = len(ACTIVATE.findall(first.stderr))
                second = self.launch_on_wayland("--new-window", env=token_env)
                self.assertEqual(second.wait_exit(), 0)
                # With WAYLAND_DEBUG set, a launch that spoke to the compositor at all (a
                # window, a connection) would have written its requests here.
                self.assertEqual(second.stderr, "")
                tokens = self.wait_until(lambda: ACTIVATE.findall(first.stderr)[before:],
                                         "the window to be presented")
                if activated_with is None:
                    self.assertNotIn(token_env.get("XDG_ACTIVATION_TOKEN"), tokens)
                else:
                    self.assertEqual(tokens, [activated_with])
                self.assertTrue(first.running())
                self.assertEqual(len(NEW_TOPLEVEL.findall(first.stderr)), 1)
        self.assertEqual([r["load"] for r in self.server.report_values("load")], [1])


if __name__ == "__main__":
    harness.main()
