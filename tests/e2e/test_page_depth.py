"""CSS 3D transforms keep their depth in the window, on this machine too, which has no GPU: a
square turned about its vertical axis under a perspective is drawn with its near edge taller
than its far one, as a browser draws it, not as a flat rectangle."""

import os

import harness
import turned_square
import x11
from harness import STUDIO_PAGE


class PageDepthTest(harness.TestCase):
    def test_a_turned_square_is_drawn_in_perspective(self):
        self.serve(STUDIO_PAGE, harness.page(
            "afterPaint().then(() => report('painted', true));",
            head=turned_square.STYLE, body=turned_square.BODY))
        program = self.launch()
        window = program.wait_window()
        self.wait_report("painted")
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, "turned-square.png")
        # The page's frame may reach the screen a moment after the page painted it.
        left, right = self.wait_until(
            lambda: x11.screenshot(self.display, path, window) and turned_square.edges(path),
            "the window to show the square", interval=0.5)
        print(f"\nscreenshot: {path}: edges {left} and {right} px tall")
        # Flat, both edges are the square's 300 px.
        self.assertGreater(min(left, right), 100)
        self.assertGreater(max(left, right) / min(left, right), 1.3,
                           f"edges {left} and {right} px: the square is drawn flat")
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr, "")


if __name__ == "__main__":
    harness.main()
