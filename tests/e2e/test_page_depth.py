"""How the page is drawn on this machine, which has no GPU. CSS 3D transforms keep their depth:
a square turned about its vertical axis under a perspective is drawn with its near edge taller
than its far one, as a browser draws it, not as a flat rectangle. And the page has an X window
of its own: drawn in its toplevel's, every frame of a page that fills the window can make the
display server fault a window's worth of fresh memory in (bench/README.md)."""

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

    def test_the_page_is_drawn_in_an_x_window_of_its_own_that_fills_the_window(self):
        self.serve(STUDIO_PAGE, harness.page("afterPaint().then(() => report('painted', true));"))
        program = self.launch()
        window = program.wait_window()
        self.wait_report("painted")
        box = x11.geometry(self.display, window)
        self.assertIn({"x": 0, "y": 0, "width": box["width"], "height": box["height"]},
                      x11.drawn_children(self.display, window))
        # It follows the window's size.
        x11.resize(self.display, window, 1000, 700)
        self.wait_until(lambda: {"x": 0, "y": 0, "width": 1000, "height": 700}
                        in x11.drawn_children(self.display, window),
                        "the page's X window to take the window's new size", interval=0.2)
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr, "")


if __name__ == "__main__":
    harness.main()
