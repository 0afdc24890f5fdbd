"""A page that shows whether CSS 3D transforms keep their depth, and how to read that from a
screenshot: a red square of 300x300, turned 60 degrees about its vertical axis, 600 px from the
eye. In perspective its near edge is taller than its far one (about 380 against 240 px); drawn
flat, both are its 300 px."""

import x11

STYLE = """<style>
  html, body { margin: 0; background: #fff; }
  #stage { perspective: 600px; width: 600px; height: 500px; margin: 40px; }
  #square { width: 300px; height: 300px; margin: 100px 150px; background: #f00;
            transform: rotateY(60deg); }
</style>"""
BODY = '<div id="stage"><div id="square"></div></div>'
# The part of the window (from its top left) where the square lies, below a toolbar too.
AREA = (800, 700)


def edges(path: str):
    """(left, right): the pixels of the red square in the column just inside each of its ends,
    in a screenshot of the window; None while it shows no red."""
    width, height, rgb = x11.rgb_pixels(path)
    columns = {}
    for y in range(min(height, AREA[1])):
        row = y * width * 3
        for x in range(min(width, AREA[0])):
            r, g, b = rgb[row + 3 * x:row + 3 * x + 3]
            if r > 200 and g < 60 and b < 60:
                columns[x] = columns.get(x, 0) + 1
    if len(columns) < 20:
        return None
    left, right = min(columns), max(columns)
    # Some pixels in, past the edges' anti-aliasing.
    return columns.get(left + 4, 0), columns.get(right - 4, 0)
