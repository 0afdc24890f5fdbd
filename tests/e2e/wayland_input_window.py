"""Another program's window on the Wayland compositor, as a user has them: it says on its
standard output, a line each, when it has the focus ("focused") and, when a key is pressed
in it, the activation token it asked the compositor for with that key press, as a launcher
does when a user starts a program from it."""

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402


def on_focus(_window, _event):
    print("focused", flush=True)
    return False


def on_key(window, _event):
    # The launch context asks the compositor for a token tied to this key press.
    context = window.get_display().get_app_launch_context()
    launched = Gio.AppInfo.create_from_commandline(
        "quillmarch-studio", None, Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
    print("token " + (context.get_startup_notify_id(launched, []) or ""), flush=True)
    return True


window = Gtk.Window(title="another program")
window.connect("focus-in-event", on_focus)
window.connect("key-press-event", on_key)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
