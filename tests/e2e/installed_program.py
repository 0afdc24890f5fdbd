"""The program as a user has it: laid out by `cmake --install` in a folder of the test's, and
started through its desktop entry as a dock or the application grid starts it (`gtk-launch`
looks the entry up by its name in XDG_DATA_DIRS and gives the launch the display's startup
notification: DESKTOP_STARTUP_ID on X11, an activation token on Wayland)."""

import json
import os
import shutil
import subprocess

import harness

# The desktop entry's name: the file share/applications/<ENTRY_ID>.desktop, the icon's name,
# and what the window must call itself for a dock to show it as the entry.
ENTRY_ID = "com.quillmarch.studio"
PROGRAM = "quillmarch-studio"
_ICON_LOOKUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icon_lookup.py")


def install(prefix: str) -> None:
    """Installs the build under test into prefix."""
    result = subprocess.run([shutil.which("cmake") or "cmake", "--install", harness.CONFIG.build_dir,
                             "--prefix", prefix], capture_output=True, text=True,
                            timeout=harness.TIMEOUT)
    if result.returncode != 0:
        raise AssertionError(f"cmake --install failed:\n{result.stdout}{result.stderr}")


def launch_env(prefix: str, path: str) -> dict:
    """What a launch through the entry adds to a launch's environment: the prefix's programs
    first in PATH (the entry's Exec= names the program without a folder) and the prefix's
    data (the entry, the icons) first in XDG_DATA_DIRS, before the system's (the hicolor
    theme's index is there)."""
    return {"PATH": f"{os.path.join(prefix, 'bin')}:{path}",
            "XDG_DATA_DIRS": f"{os.path.join(prefix, 'share')}:/usr/share"}


def look_up_icons(prefix: str, name: str, requests) -> list:
    """For each (size, scale) of requests, [file, width, height] of the icon a GTK desktop
    shows for name with the prefix's data first, or None when there is none."""
    result = subprocess.run([harness._system_python(), "-I", _ICON_LOOKUP, name,
                             json.dumps(list(requests))],
                            env={"PATH": "/usr/bin:/bin", "HOME": "/nonexistent",
                                 "XDG_DATA_DIRS": launch_env(prefix, "")["XDG_DATA_DIRS"]},
                            capture_output=True, text=True, timeout=harness.TIMEOUT)
    if result.returncode != 0:
        raise AssertionError(f"the icon look-up failed:\n{result.stderr}")
    return json.loads(result.stdout)
