"""What the benchmarks watch on the X display, straight through libX11 (ctypes): the moment a
new top-level window is mapped, and the first moment a pixel of it shows a given colour."""

import ctypes
import ctypes.util
import time

_MAP_NOTIFY = 19
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_Z_PIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _MapEvent), ("pad", ctypes.c_long * 24)]


def _lib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XGetImage.restype = ctypes.c_void_p
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetPixel.restype = ctypes.c_ulong
    lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    lib.XDestroyImage.argtypes = [ctypes.c_void_p]
    lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    return lib


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
_x = None


class Watch:
    """Opened before the launch: sees every top-level window mapped after it."""

    def __init__(self, display):
        global _x
        if _x is None:
            _x = _lib()
            _x.XSetErrorHandler(ctypes.cast(_ignore_errors, ctypes.c_void_p))
        self.dpy = _x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        _x.XSelectInput(self.dpy, _x.XDefaultRootWindow(self.dpy), _SUBSTRUCTURE_NOTIFY_MASK)
        _x.XSync(self.dpy, 0)

    def close(self):
        _x.XCloseDisplay(self.dpy)

    def first_map(self, timeout):
        """(wall-clock ms, window) of the first top-level window mapped (pop-ups aside)."""
        deadline = time.monotonic() + timeout
        event = _Event()
        while time.monotonic() < deadline:
            while _x.XPending(self.dpy):
                _x.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type == _MAP_NOTIFY and not event.xmap.override_redirect:
                    return time.time() * 1000, event.xmap.window
            time.sleep(0.001)
        raise RuntimeError("no window was mapped in time")

    def pixel(self, window, x, y):
        """The window's pixel as 0xRRGGBB, or None while it cannot be read."""
        image = _x.XGetImage(self.dpy, window, x, y, 1, 1, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        value = _x.XGetPixel(image, 0, 0) & 0xFFFFFF
        _x.XDestroyImage(image)
        return value

    def wait_colour(self, window, x, y, colour, timeout):
        """Wall-clock ms of the first look that finds the colour at (x, y) of the window.
        `self.shown` keeps each colour seen there before it, in order, as (ms, 0xRRGGBB)."""
        deadline = time.monotonic() + timeout
        self.shown = []
        while time.monotonic() < deadline:
            seen = self.pixel(window, x, y)
            now = time.time() * 1000
            if seen == colour:
                return now
            if seen is not None and (not self.shown or self.shown[-1][1] != seen):
                self.shown.append((now, seen))
            time.sleep(0.002)
        raise RuntimeError("the page's colour never showed")
