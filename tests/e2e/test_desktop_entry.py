"""The window the program maps is the one its desktop entry describes, so that a desktop
shows it under the entry's name and icon instead of as an unknown program."""

import configparser
import os
import subprocess

import harness
import x11
from harness import STUDIO_PAGE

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


if __name__ == "__main__":
    harness.main()
