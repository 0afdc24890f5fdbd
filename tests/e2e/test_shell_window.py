"""The main window: how it opens on the studio page, and that closing it ends the program."""

import subprocess

import harness
import x11
from harness import STUDIO_PAGE

STUDIO_STAND_IN = harness.page(
    "afterPaint().then(() => report('painted', {title: document.title}));",
    title="Studio stand-in",
    body="<h1 style='font: bold 64px sans-serif; color: #1b2a4a'>Studio stand-in</h1>"
         "<p style='font: 24px sans-serif'>The studio page, served by the test server.</p>")


def normal_hints(display: str, window: int) -> str:
    return subprocess.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"],
                          env={"DISPLAY": display}, capture_output=True, text=True,
                          timeout=60).stdout


class MainWindowTest(harness.TestCase):
    def test_window_opens_centred_on_the_studio_page(self):
        self.serve(STUDIO_PAGE, STUDIO_STAND_IN)
        program = self.launch()
        self.assertEqual(self.wait_report("painted"), {"title": "Studio stand-in"})
        window = program.wait_window()
        self.assertEqual(program.windows(), [window])
        self.assertEqual(x11.window_name(self.display, window), "Quillmarch Studio")
        box = x11.geometry(self.display, window)
        self.assertEqual((box["width"], box["height"]), (1440, 900))
        self.assertEqual((box["x"], box["y"]), ((x11.SCREEN_WIDTH - 1440) // 2,
                                                (x11.SCREEN_HEIGHT - 900) // 2))
        hints = normal_hints(self.display, window)
        self.assertIn("minimum size: 820 by 560", hints)
        self.assertNotIn("maximum size", hints)
        self.wait_shows_dark_text(window, "studio page")

    def test_closing_the_window_ends_the_program_with_status_0_and_leaves_nothing(self):
        self.serve(STUDIO_PAGE, STUDIO_STAND_IN)
        program = self.launch()
        self.wait_report("painted")
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr, "")
        # The web view's own processes end with it.
        self.wait_until(lambda: not self.stray_processes(), "the program's processes to end")


if __name__ == "__main__":
    harness.main()
