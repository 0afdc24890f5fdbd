"""The X display of a test run: an Xvfb server and what tests ask of its windows.

Window searches and screenshots use xdotool, xwininfo and ImageMagick's import. What those
tools cannot do the way a desktop does it (asking a window to close with WM_DELETE_WINDOW,
reading the stacking order and the input focus) goes straight to libX11 through ctypes.
"""

import ctypes
import ctypes.util
import os
import re
import select
import subprocess
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080


class Xvfb:
    def __init__(self, log_path: str):
        self._log_path = log_path
        self.proc = None
        self.display = None

    def start(self, timeout: float) -> str:
        read_end, write_end = os.pipe()
        with open(self._log_path, "ab") as log:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                 "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        # Xvfb writes the display number once it accepts connections.
        text = b""
        deadline = time.monotonic() + timeout
        try:
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not start in time")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it took a display")
                text += chunk
        finally:
            os.close(read_end)
        self.display = ":" + text.decode().strip()
        return self.display

    def stop(self) -> None:
        _end(self.proc)


class WindowManager:
    """Openbox, for the tests that need what only a window manager does (minimising, say)."""

    def __init__(self, display: str, log_path: str):
        self._display = display
        self._log_path = log_path
        self.proc = None

    def start(self, timeout: float) -> None:
        with open(self._log_path, "ab") as log:
            self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=_env(self._display),
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        deadline = time.monotonic() + timeout
        while "window id" not in _tool(self._display, "xprop", "-root",
                                       "_NET_SUPPORTING_WM_CHECK").stdout:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the window manager did not start")
            time.sleep(0.05)

    def stop(self) -> None:
        _end(self.proc)


def _end(proc) -> None:
    """Asks a started process to end, kills it when it has not within 10 s, and reaps it."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def _env(display: str) -> dict:
    return dict(os.environ, DISPLAY=display)


def _tool(display: str, *argv: str) -> subprocess.CompletedProcess:
    return subprocess.run(argv, env=_env(display), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


def search(display: str, *, pid: int | None = None, name: str | None = None,
           visible: bool = True) -> list[int]:
    """Windows with the given _NET_WM_PID and/or a title matching the regular expression."""
    argv = ["xdotool", "search", "--all"]
    if visible:
        argv.append("--onlyvisible")
    if pid is not None:
        argv += ["--pid", str(pid)]
    if name is not None:
        argv += ["--name", name]
    elif pid is None:
        argv += ["--name", ""]
    result = _tool(display, *argv)
    return [int(line) for line in result.stdout.split()]


def window_name(display: str, window: int) -> str:
    return _tool(display, "xdotool", "getwindowname", str(window)).stdout.rstrip("\n")


def text_property(display: str, window: int, name: str) -> str | None:
    """A text property of the window (UTF8_STRING or STRING); None when it has none."""
    out = _tool(display, "xprop", "-id", str(window), name).stdout
    match = re.match(r'^\w+\((?:UTF8_)?STRING\) = "(.*)"$', out.strip())
    return match.group(1) if match else None


def geometry(display: str, window: int) -> dict:
    """x, y (of the window's outer corner on the screen), width and height."""
    out = _tool(display, "xwininfo", "-id", str(window)).stdout
    fields = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return {"x": int(fields["Absolute upper-left X"]), "y": int(fields["Absolute upper-left Y"]),
            "width": int(fields["Width"]), "height": int(fields["Height"]),
            "map_state": fields.get("Map State", "")}


def focus(display: str, window: int) -> None:
    """Gives the window the keyboard focus (without a window manager nobody else does)."""
    _tool(display, "xdotool", "windowfocus", "--sync", str(window)).check_returncode()


def click(display: str, window: int, x: int, y: int) -> None:
    """Clicks the first mouse button at a point of the window, as the user does."""
    _tool(display, "xdotool", "mousemove", "--window", str(window), str(x), str(y),
          "click", "1").check_returncode()


def minimise(display: str, window: int) -> None:
    """Asks the window manager to minimise the window, as its minimise button does."""
    _tool(display, "xdotool", "windowminimize", str(window)).check_returncode()


def restore(display: str, window: int) -> None:
    """Asks the window manager to show the window again and raise it (_NET_ACTIVE_WINDOW), as a
    click on its task bar entry does."""
    _tool(display, "xdotool", "windowactivate", str(window)).check_returncode()


def resize(display: str, window: int, width: int, height: int) -> None:
    """Sets the window's size, as a user's drag of its corner does, and waits for the server."""
    _tool(display, "xdotool", "windowsize", "--sync", str(window), str(width),
          str(height)).check_returncode()


def window_state(display: str, window: int) -> str:
    """The ICCCM state a window manager gives the window: "Normal", "Iconic" or "" (none)."""
    out = _tool(display, "xprop", "-id", str(window), "WM_STATE").stdout
    for line in out.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return ""


def screenshot(display: str, path: str, window: int | None = None) -> bool:
    """Saves the screen (or what the screen shows of one window) as a PNG file."""
    result = _tool(display, "import", "-window", "root" if window is None else str(window), path)
    return result.returncode == 0


def rgb_pixels(path: str) -> tuple[int, int, bytes]:
    """(width, height, the pixels as bytes of red, green and blue, row by row) of a picture."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=60).stdout
    magic, size, depth, pixels = data.split(b"\n", 3)
    if magic != b"P6" or depth != b"255":
        raise ValueError(f"{path}: not an 8-bit picture")
    width, height = map(int, size.split())
    return width, height, pixels


def darkest(path: str) -> float:
    """The lowest intensity in the picture, from 0 (black) to 1 (white)."""
    out = subprocess.run(["convert", path, "-format", "%[fx:minima]", "info:"],
                         capture_output=True, text=True, timeout=60).stdout
    return float(out or 1)


# --- libX11 --------------------------------------------------------------------------------

_Window = ctypes.c_ulong
_Atom = ctypes.c_ulong


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", _Window), ("message_type", _Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", _Window), ("class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_IS_VIEWABLE = 2


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_CLIENT_MESSAGE = 33


def _load_xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = _Window
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = _Atom
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window),
                               ctypes.POINTER(_Window), ctypes.POINTER(ctypes.POINTER(_Window)),
                               ctypes.POINTER(ctypes.c_uint)]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Window),
                                   ctypes.POINTER(ctypes.c_int)]
    lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window,
                                         ctypes.POINTER(_XWindowAttributes)]
    lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    lib.XSetErrorHandler.restype = ctypes.c_void_p
    return lib


_xlib = None
# Xlib's default error handler ends the process: a window that vanished must only fail a call.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)


class _Connection:
    def __init__(self, display: str):
        global _xlib
        if _xlib is None:
            _xlib = _load_xlib()
            _xlib.XSetErrorHandler(_ignore_errors)
        self.dpy = _xlib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        _xlib.XCloseDisplay(self.dpy)

    def query_tree(self, window: int):
        root, parent = _Window(), _Window()
        children = ctypes.POINTER(_Window)()
        count = ctypes.c_uint()
        if not _xlib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                ctypes.byref(children), ctypes.byref(count)):
            return None, []
        listed = [children[i] for i in range(count.value)]
        if children:
            _xlib.XFree(children)
        return parent.value, listed


_INPUT_OUTPUT = 1


def drawn_children(display: str, window: int) -> list[dict]:
    """The viewable children of a window that can show pixels (input-only ones aside), each
    with its place in the window and its size."""
    with _Connection(display) as x:
        found = []
        for child in x.query_tree(window)[1]:
            attributes = _XWindowAttributes()
            if (_xlib.XGetWindowAttributes(x.dpy, child, ctypes.byref(attributes))
                    and attributes.map_state == _IS_VIEWABLE
                    and getattr(attributes, "class") == _INPUT_OUTPUT):
                found.append({"x": attributes.x, "y": attributes.y, "width": attributes.width,
                              "height": attributes.height})
        return found


def request_close(display: str, window: int) -> None:
    """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    with _Connection(display) as x:
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = _xlib.XInternAtom(x.dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _xlib.XInternAtom(x.dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        _xlib.XSendEvent(x.dpy, window, 0, 0, ctypes.byref(event))
        _xlib.XSync(x.dpy, 0)


def stacking_order(display: str) -> list[int]:
    """The programs' visible top-level windows, bottom first. Under a window manager this is
    its list of client windows (_NET_CLIENT_LIST_STACKING); without one, the viewable children
    of the root window other than pop-ups."""
    out = _tool(display, "xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
    if "window id #" in out:
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()]
    with _Connection(display) as x:
        shown = []
        for window in x.query_tree(_xlib.XDefaultRootWindow(x.dpy))[1]:
            attributes = _XWindowAttributes()
            if (_xlib.XGetWindowAttributes(x.dpy, window, ctypes.byref(attributes))
                    and attributes.map_state == _IS_VIEWABLE and not attributes.override_redirect):
                shown.append(window)
        return shown


def top_level_of(display: str, window: int) -> int | None:
    """The child of the root window that holds the window (the window itself if it is one)."""
    with _Connection(display) as x:
        root = _xlib.XDefaultRootWindow(x.dpy)
        while window and window != root:
            parent, _ = x.query_tree(window)
            if parent is None:
                return None
            if parent == root:
                return window
            window = parent
    return None


def focused_top_level(display: str) -> int | None:
    """The child of the root window that holds the keyboard focus, if any (under a window
    manager, the frame: compare with top_level_of(window))."""
    with _Connection(display) as x:
        focus, revert = _Window(), ctypes.c_int()
        _xlib.XGetInputFocus(x.dpy, ctypes.byref(focus), ctypes.byref(revert))
        window = focus.value
    if window in (0, 1):  # None, PointerRoot
        return None
    return top_level_of(display, window)
