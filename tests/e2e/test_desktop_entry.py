"""The window the program maps is the one its desktop entry describes, so that a desktop
shows it under the entry's name and icon instead of as an unknown program; installed and
started through that entry, as a dock starts it, the program shows the studio page in a window
the dock groups under the entry, on X11 and on Wayland, and the entry's icon is found at the
sizes of a screen of scale 1 and of scale 2."""

import configparser
import os
import re
import subprocess

import harness
import installed_program
import mutter_session
import x11
from harness import STUDIO_PAGE
from installed_program import ENTRY_ID

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENTRY = os.path.join(REPO, "app", "packaging", "com.quillmarch.studio.desktop")


def wm_class(display: str, window: int) -> list[str]:
    """WM_CLASS of a window: [instance, class]."""
    out = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"],
                         env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                         check=True, timeout=60).stdout
    # WM_CLASS(STRING) = "instance", "class"
    return [part.strip().strip('"') for part in out.split("=", 1)[1].split(",")]


class DesktopEntryTest(harness.TestCase):
    def test_window_matches_the_entry(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(ENTRY, encoding="utf-8")
        group = entry["Desktop Entry"]

        self.serve(STUDIO_PAGE, harness.page("report('loaded', true);"))
        program = self.launch()
        self.wait_report("loaded")
        window = program.wait_window()
        # Desktops match StartupWMClass against the instance part of WM_CLASS first.
        self.assertEqual(wm_class(self.display, window)[0], group["StartupWMClass"])
        self.assertEqual(x11.window_name(self.display, window), group["Name"])

        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)


# The studio page tells how it is drawn: a page at GDK_SCALE=2 has two device pixels a point.
REPORT_SCALE = harness.page("afterPaint().then(() => report('loaded', devicePixelRatio));",
                            body="<h1>Quillmarch Studio</h1>")


def icon_sizes(display: str, window: int) -> list[str]:
    """The sizes of the pictures in the window's _NET_WM_ICON, as "WxH"."""
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ICON"],
                         env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                         check=True, timeout=60).stdout
    return re.findall(r"Icon \((\d+ x \d+)\)", out)


class InstalledEntryTest(harness.TestCase):
    # A window manager draws the window's icon in its title bar, where the screenshot shows it.
    window_manager = True

    def setUp(self):
        super().setUp()
        self.prefix = os.path.join(self.workdir, "prefix")
        installed_program.install(self.prefix)
        self.serve(STUDIO_PAGE, REPORT_SCALE)

    def launch_through_entry(self, env: dict) -> harness.Program:
        """gtk-launch of the installed entry, as the test's user; it ends once it has started
        the program."""
        path = self.environment()["PATH"]
        launcher = self.launch(ENTRY_ID, program="/usr/bin/gtk-launch",
                               env={**installed_program.launch_env(self.prefix, path), **env})
        self.assertEqual(launcher.wait_exit(), 0, launcher.stderr)
        return launcher

    def installed_entry(self) -> configparser.SectionProxy:
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(self.prefix, "share", "applications", ENTRY_ID + ".desktop"),
                   encoding="utf-8")
        return entry["Desktop Entry"]

    def test_a_launch_through_the_entry_shows_a_window_of_the_entry(self):
        self.assertEqual(self.installed_entry()["StartupWMClass"], ENTRY_ID)
        installed = os.path.join(self.prefix, "bin", installed_program.PROGRAM)
        for launches, scale in enumerate((1, 2), 1):
            with self.subTest(scale=scale):
                self.launch_through_entry({"GDK_SCALE": str(scale)})
                self.assertEqual(self.wait_reports("loaded", launches)[-1], scale)
                window = self.wait_until(lambda: x11.search(self.display, name="^Quillmarch Studio$"),
                                         "the window")[0]
                pid = int(subprocess.run(["xdotool", "getwindowpid", str(window)],
                                         env=dict(os.environ, DISPLAY=self.display),
                                         capture_output=True, text=True, check=True).stdout)
                self.assertEqual(os.readlink(f"/proc/{pid}/exe"), installed)
                # A dock matches the window to the entry by its class's instance part.
                self.assertEqual(wm_class(self.display, window)[0], ENTRY_ID)
                self.assertIn("128 x 128", icon_sizes(self.display, window))
                self.screenshot(f"scale-{scale}")
                self.request_close(window)
                self.wait_until(lambda: not self._alive(pid), "the program to end")

    def _alive(self, pid: int) -> bool:
        harness.sandbox.reap_orphans()
        return os.path.exists(f"/proc/{pid}")

    def test_the_entry_icon_is_found_at_scale_1_and_2(self):
        # A dock's, the application grid's and a notification's sizes.
        requests = [(size, scale) for scale in (1, 2) for size in (16, 32, 48, 64, 96)]
        found = installed_program.look_up_icons(self.prefix, self.installed_entry()["Icon"],
                                                requests)
        icons = os.path.join(self.prefix, "share", "icons", "hicolor")
        for (size, scale), icon in zip(requests, found):
            with self.subTest(size=size, scale=scale):
                self.assertIsNotNone(icon)
                path, width, height = icon
                self.assertTrue(path.startswith(icons + "/"), path)
                # Never a smaller picture blown up: drawn at its size, or larger and shrunk.
                self.assertGreaterEqual(min(width, height), size * scale)


class InstalledEntryOnWaylandTest(harness.TestCase):
    def test_a_launch_through_the_entry_names_the_toplevel_as_the_entry(self):
        session = mutter_session.MutterSession(self)
        prefix = os.path.join(self.workdir, "prefix")
        installed_program.install(prefix)
        self.serve(STUDIO_PAGE, REPORT_SCALE)
        path = self.environment()["PATH"]
        launcher = self.launch(ENTRY_ID, program="/usr/bin/gtk-launch",
                               env={**installed_program.launch_env(prefix, path),
                                    **session.client_env()})
        self.assertEqual(launcher.wait_exit(), 0, launcher.stderr)
        self.assertEqual(self.wait_report("loaded"), 1)
        # The program writes to the error stream it inherited from gtk-launch.
        app_ids = self.wait_until(
            lambda: re.findall(r'-> xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', launcher.stderr),
            "the window's application id")
        self.assertEqual(app_ids, [ENTRY_ID])


if __name__ == "__main__":
    harness.main()
