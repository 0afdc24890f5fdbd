"""CSS 3D transforms keep their depth in the window, on this machine too, which has no GPU: a
square turned about its vertical axis under a perspective is drawn with its near edge taller
than its far one, as a browser draws it, not as a flat rectangle."""

import os

import harness
import x11
from harness import STUDIO_PAGE

# A red square of 300x300, turned 60 degrees about its vertical axis, 600 px from the eye.
TURNED_SQUARE = """<style>
  html, body { margin: 0; background: #fff; }
  #stage { perspective: 600px; width: 600px; height: 500px; margin: 40px; }
  #square { width: 300px; height: 300px; margin: 100px 150px; background: #f00;
            transform: rotateY(60deg); }
</style>
<div id="stage"><div id="square"></div></div>"""


def red_edges(path):
    """(left, right): how many pixels of the red square the picture has in the column just
    inside each of its ends; None while it shows no red."""
    width, height, rgb = x11.rgb_pixels(path)
    columns = {}
    for y in range(min(height, 700)):  # the stage lies in the window's top left
        row = y * width * 3
        for x in range(min(width, 800)):
            r, g, b = rgb[row + 3 * x:row + 3 * x + 3]
            if r > 200 and g < 60 and b < 60:
                columns[x] = columns.get(x, 0) + 1
    if len(columns) < 20:
        return None
    left, right = min(columns), max(columns)
    # Some pixels in, past the edges' anti-aliasing.
    return columns.get(left + 4, 0), columns.get(right - 4, 0)


class PageDepthTest(harness.TestCase):
    def test_a_turned_square_is_drawn_in_perspective(self):
        self.serve(STUDIO_PAGE, harness.page("afterPaint().then(() => report('painted', true));",
                                             body=TURNED_SQUARE))
        program = self.launch()
        window = program.wait_window()
        self.wait_report("painted")
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, "turned-square.png")
        # The page's frame may reach the screen a moment after the page painted it.
        left, right = self.wait_until(
            lambda: x11.screenshot(self.display, path, window) and red_edges(path),
            "the window to show the square", interval=0.5)
        print(f"\nscreenshot: {path}: edges {left} and {right} px tall")
        # Flat, both edges are the square's 300 px; in perspective the edge turned towards the
        # viewer is taller than the one turned away (about 380 against 240 here).
        self.assertGreater(min(left, right), 100)
        self.assertGreater(max(left, right) / min(left, right), 1.3,
                           f"edges {left} and {right} px: the square is drawn flat")
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr, "")


if __name__ == "__main__":
    harness.main()
