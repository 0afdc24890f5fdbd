"""On GNOME's compositor (Mutter, headless, Wayland only): the window opens on the studio page,
a second launch hands its activation token to the running window, which presents itself to
the compositor with it, and the compositor moves the focus to it only for a token of a user's
launch; the keys work there, and the error page reaches a screen reader.

The program runs with WAYLAND_DEBUG=client: its error stream then holds every request it makes
of the compositor, which is what these tests read (the toplevels it made, the tokens it
activated with). Mutter honours a token only when it issued it for a recent user input: the
tests give it input through its remote desktop interface (remote_input.py), as a user's
keyboard and mouse, and take a token from another program's window (wayland_input_window.py),
as a dock makes one when clicked."""

import os
import re

import accessible_tree
import harness
import mutter_session
import remote_input
from harness import STUDIO_PAGE

HERE = os.path.dirname(os.path.abspath(__file__))
STUDIO_PORT = 443

# The requests of the program's Wayland client, as WAYLAND_DEBUG writes them.
NEW_TOPLEVEL = re.compile(r"-> xdg_surface@\d+\.get_toplevel\(")
# The other window's word for a token it got.
TOKEN = re.compile(r"^token (\S+)$", re.MULTILINE)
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
  // Whether the window is the active one, and the page's size, whenever either changes; n
  // orders the reports, which may arrive out of order.
  let n = 0;
  const state = () => ({n: ++n, focus: document.hasFocus(), w: innerWidth, h: innerHeight});
  for (const change of ['focus', 'blur', 'resize'])
    addEventListener(change, () => report('state', state()));
  report('state', state());
""", head=f"<script>{READ_FLAGS}</script>")


class WaylandTest(accessible_tree.ScreenReader, harness.TestCase):
    def setUp(self):
        super().setUp()
        self.serve(STUDIO_PAGE, STUDIO)
        self.session = mutter_session.MutterSession(self)

    def launch_on_wayland(self, *args, env=None, program=None):
        return self.launch(*args, program=program,
                           env={**self.session.client_env(), **(env or {})})

    def remote_input(self) -> remote_input.RemoteInput:
        made = remote_input.RemoteInput(self.bus.address, harness.TIMEOUT)
        self.addCleanup(made.close)
        return made

    def state(self) -> dict:
        """The page's latest state report."""
        return max(self.server.report_values("state"), key=lambda s: s["n"], default={})

    def wait_state(self, what: str, condition) -> dict:
        return self.wait_until(lambda: condition(self.state()) and self.state(), what)

    def other_window(self):
        """Another program's window, once it has the focus."""
        other = self.launch_on_wayland(
            os.path.join(HERE, "wayland_input_window.py"), program="/usr/bin/python3",
            env={"WAYLAND_DEBUG": None})
        self.wait_until(lambda: "focused\n" in other.stdout, "the other window to have the focus")
        return other

    def start_first(self):
        first = self.launch_on_wayland()
        self.assertEqual(self.wait_report("load"),
                         {"load": 1, "flags": {"shell": True, "export": True}})
        self.assertEqual(len(NEW_TOPLEVEL.findall(first.stderr)), 1)
        return first

    def test_window_is_shown_before_the_engine_starts_then_opens_the_studio_page(self):
        first = self.start_first()
        self.assertTrue(first.running())
        # The compositor shows the toplevel once it is configured and a frame is committed after
        # that. The program's only registry until then is GTK's own: the web engine, which makes
        # registries of its own as it starts, comes after the window is on screen.
        requests = first.stderr.splitlines()
        role, surface = re.search(
            r"get_xdg_surface\(new id (xdg_surface@\d+), (wl_surface@\d+)\)", first.stderr).groups()
        acked = next(i for i, line in enumerate(requests) if f"-> {role}.ack_configure(" in line)
        attached = next(i for i, line in enumerate(requests)
                        if i > acked and f"-> {surface}.attach(wl_buffer@" in line)
        shown = next(i for i, line in enumerate(requests)
                     if i > attached and f"-> {surface}.commit()" in line)
        registries = [i for i, line in enumerate(requests)
                      if "-> wl_display@1.get_registry(" in line]
        self.assertEqual(len([i for i in registries if i < shown]), 1,
                         "\n".join(requests[:shown + 1]))
        self.assertGreater(len(registries), 1)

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

    def test_second_launch_makes_the_window_active_only_for_a_users_launch(self):
        first = self.start_first()
        keyboard = self.remote_input()
        other = self.other_window()
        self.wait_state("the window to be inactive", lambda s: not s["focus"])

        # Without a token, the window asks the compositor for one of its own, for which Mutter
        # moves no focus: the other window keeps the keyboard.
        second = self.launch_on_wayland("--new-window")
        self.assertEqual(second.wait_exit(), 0)
        self.wait_until(lambda: ACTIVATE.findall(first.stderr), "the window to be presented")
        keyboard.keys("Return")
        token = self.wait_until(lambda: TOKEN.findall(other.stdout), "a key in the other window")
        self.assertEqual(len(NEW_TOPLEVEL.findall(first.stderr)), 1)
        self.assertFalse(self.state()["focus"])

        # With the token Mutter issued for that key press, as a dock launching the program:
        # the window becomes the active one.
        second = self.launch_on_wayland("--new-window", env={"XDG_ACTIVATION_TOKEN": token[0]})
        self.assertEqual(second.wait_exit(), 0)
        self.wait_state("the window to be active", lambda s: s["focus"])
        self.assertEqual(ACTIVATE.findall(first.stderr)[-1], token[0])
        self.assertEqual(len(NEW_TOPLEVEL.findall(first.stderr)), 1)
        self.assertEqual([r["load"] for r in self.server.report_values("load")], [1])

    def test_full_screen_and_zoom_keys(self):
        self.start_first()
        keyboard = self.remote_input()
        start = self.wait_state("the window to be active", lambda s: s["focus"])
        steps = (
            ("F11", "F11", lambda s: (s["w"], s["h"]) == (1280, 800)),
            ("Escape leaves", "Escape", lambda s: (s["w"], s["h"]) == (start["w"], start["h"])),
            ("Ctrl +", "Control_L+plus", lambda s: s["w"] == int(start["w"] / 1.1)),
            ("Ctrl 0", "Control_L+0", lambda s: s["w"] == start["w"]),
            ("Ctrl -", "Control_L+minus", lambda s: s["w"] == int(start["w"] / 0.9)),
        )
        for name, combo, reached in steps:
            with self.subTest(name):
                keyboard.keys(combo)
                self.wait_state(name, reached)

    def test_error_page_reaches_a_screen_reader(self):
        self.addCleanup(self.server.listen, STUDIO_PORT)
        self.server.stop_listening(STUDIO_PORT)
        self.start_accessibility_bus()
        program = self.launch_on_wayland(env=accessible_tree.ACCESSIBLE)
        self.wait_tree_holds(program, harness.RUN.user, [
            ("heading", "Quillmarch Studio"), ("notification", "Сервер студии не отвечает."),
            ("push button", "Повторить")])
        self.assertEqual(len(NEW_TOPLEVEL.findall(program.stderr)), 1)


if __name__ == "__main__":
    harness.main()
