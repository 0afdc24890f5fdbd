"""Looks an icon up in the icon theme as GTK does for a dock or a launcher, and prints, for
each requested (size, scale), [file, width, height] of the picture it found, at the size the
file gives it (null: nothing), as JSON.

Run with Debian's python3 (python3-gi, gir1.2-gtk-3.0): icon_lookup.py NAME '[[48, 1], ...]'"""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main() -> None:
    name, requests = sys.argv[1], json.loads(sys.argv[2])
    theme = Gtk.IconTheme.new()  # hicolor, from XDG_DATA_DIRS
    found = []
    for size, scale in requests:
        info = theme.lookup_icon_for_scale(name, size, scale, 0)
        if info is None:
            found.append(None)
            continue
        pixbuf = info.load_icon()
        found.append([info.get_filename(), pixbuf.get_width(), pixbuf.get_height()])
    print(json.dumps(found))


if __name__ == "__main__":
    main()
