"""The text a window shows, as the user would copy it: select all, copy, read the clipboard."""

import subprocess

import x11


def keys(display: str, window: int, *combos: str) -> None:
    """Presses the keys in the window, as typed on the keyboard (after giving it the focus)."""
    x11.focus(display, window)
    subprocess.run(["xdotool", "key", "--clearmodifiers", *combos], env={"DISPLAY": display},
                   check=True, stdin=subprocess.DEVNULL, timeout=30)


def shown_text(display: str, window: int) -> str:
    """Everything the page in the window shows as text ("" when the copy gave nothing)."""
    keys(display, window, "ctrl+a", "ctrl+c")
    try:
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env={"DISPLAY": display},
                              capture_output=True, timeout=10, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return ""
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else ""
