"""The studio window as a Windows user meets it, under Wine and Openbox, with the stand-in
WebView2 runtime (tests/windows/webview2_standin/) beside the program in place of the loader.

The frame: its title and icon as the window manager shows them, the manifest's inner size
centred on the work area, the manifest's minimum inner size held when the window is made
smaller, a second launch that ends with 0, opens nothing and brings the window forward. The
web view: what the program asked of the runtime to set it up, and what it answers when the
runtime reports a navigation starting or a request for a new window. Addresses the program
hands to the system's opener reach Wine's browser launcher, which the test's prefix points at
a recorder instead of a browser.

Wine 8 tells the window manager neither the window's minimum size nor a change of the
foreground window: a drag of the frame's corner goes below the minimum on the X side while
the system holds it, and the window manager keeps the other program's window active. So the
window is made smaller from another program through the system (window_frame), and being in
front is read as the system's foreground window and the window manager's stacking order.
"""

import json
import os
import shutil
import subprocess
import urllib.parse

import wine_session
import x11
from wine_session import WineTestCase

TITLE = "Quillmarch Studio"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")


def manifest() -> dict:
    with open(wine_session.CONFIG.manifest, encoding="utf-8") as f:
        return json.load(f)


def main_window() -> dict:
    return next(w for w in manifest()["windows"] if w["label"] == "main")


def studio_page() -> str:
    return main_window()["url"]


def shell_flags_script() -> str:
    """The page script the program adds, built from the studio page's address as the unit
    tests build it, wrapped for the top document alone."""
    page = urllib.parse.urlsplit(studio_page())
    origin = f"{page.scheme}://{page.netloc}"
    flags = (f"if (location.origin === '{origin}' && location.pathname === '{page.path}') "
             "{ window.__QUILLMARCH_REPORT_EXPORT__ = true; window.__QUILLMARCH_SHELL__ = true; }")
    return "if (window === window.top) {\n" + flags + "\n}\n"


def icon_file_pixels(size: tuple) -> list[int]:
    """The image of the program's icon file of that size, as ARGB pixels."""
    icon_file = os.path.join(SOURCE, "app", "icons", "icon.ico")
    frames = subprocess.run(["identify", "-format", "%w %h\n", icon_file], capture_output=True,
                            text=True, check=True).stdout.splitlines()
    index = frames.index(f"{size[0]} {size[1]}")
    rgba = subprocess.run(["convert", f"{icon_file}[{index}]", "-depth", "8", "rgba:-"],
                          capture_output=True, check=True).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


class StudioWindow(WineTestCase):
    driver = None  # the stand-in's folder, once the session is made

    def setUp(self):
        super().setUp()
        self.window_manager = x11.WindowManager(self.display,
                                                os.path.join(self.work, "openbox.log"))
        self.window_manager.start(wine_session.TIMEOUT)
        self.addCleanup(self.window_manager.stop)
        # The program and the stand-in loader, as an installation has them, in the prefix.
        folder = os.path.join(self.prefix, "drive_c", "Quillmarch Studio")
        os.makedirs(folder)
        self.program = shutil.copy(wine_session.CONFIG.program, folder)
        shutil.copy(wine_session.CONFIG.standin, os.path.join(folder, "WebView2Loader.dll"))
        self.driver = os.path.join(self.work, "standin")
        os.makedirs(os.path.join(self.driver, "commands"))
        self.commands_sent = 0
        # Wine's launcher for web addresses starts the first program of this list.
        self.opened_file = os.path.join(self.work, "opened.txt")
        recorder = os.path.join(self.work, "record-opened")
        with open(recorder, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.opened_file}'\n")
        os.chmod(recorder, 0o755)
        added = self.wine("reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers",
                          "/d", recorder, "/f", display=False)
        self.assertEqual(added.returncode, 0, added.stderr)

    def environment(self, display: bool = True) -> dict:
        env = super().environment(display)
        if self.driver:
            env["QUILLMARCH_WEBVIEW2_STANDIN"] = wine_session.to_windows_path(self.driver)
        return env

    # --- the stand-in's journal and commands ---------------------------------------------------

    def journal(self) -> list[dict]:
        entries = []
        path = os.path.join(self.driver, "journal.jsonl")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    if line.endswith("\n"):  # a line being written is read next time
                        entries.append(json.loads(line))
        return entries

    def calls(self) -> list[dict]:
        return [entry for entry in self.journal() if "call" in entry]

    def command(self, command: dict) -> dict:
        """Runs a command of the stand-in on the program's thread; its reply."""
        self.commands_sent += 1
        number = self.commands_sent
        written = os.path.join(self.driver, f"command-{number}.part")
        with open(written, "w", encoding="utf-8") as f:
            json.dump(command, f)
        os.rename(written, os.path.join(self.driver, "commands", f"{number}.json"))
        replies = lambda: [e["reply"] for e in self.journal() if "command" in e]  # noqa: E731
        return self.wait_until(lambda: len(replies()) >= number and replies()[number - 1],
                               f"the reply to {command}")

    def fire(self, **event) -> dict:
        reply = self.command(event)
        self.assertNotIn("error", reply, event)
        return reply

    def opened(self) -> list[str]:
        if not os.path.exists(self.opened_file):
            return []
        with open(self.opened_file, encoding="utf-8") as f:
            return f.read().splitlines()

    # --- the program ---------------------------------------------------------------------------

    def start_program(self, name: str):
        program = self.start(self.program, name=name)
        self.wait_until(lambda: any(c["call"] == "Navigate" for c in self.calls()),
                        "the program's first load")
        windows = self.wait_until(lambda: self.x_windows(TITLE), "the studio window")
        self.assertEqual(len(windows), 1)
        return program, int(windows[0])

    def close(self, program, window: int) -> None:
        """Closes the window as its close button does: the program ends with 0."""
        x11.request_close(self.display, window)
        self.assertEqual(program.wait(wine_session.TIMEOUT), 0, self.output("first"))

    def frame(self, resize_to: tuple = ()) -> dict:
        """The studio window as the program's system has it: the outer rectangle (left, top,
        right, bottom), the inner size and whether it is the foreground window; first sized
        from another program to the outer size `resize_to`, when given."""
        result = self.wine(wine_session.CONFIG.window_frame, TITLE, *map(str, resize_to))
        self.assertEqual(result.returncode, 0, result.stderr)
        values = [int(v) for v in result.stdout.split()]
        return {"outer": tuple(values[:4]), "inner": tuple(values[4:6]),
                "foreground": values[6] == 1}

    def x_size(self, window: int) -> tuple:
        box = x11.geometry(self.display, window)
        return box["width"], box["height"]

    def work_area(self) -> tuple:
        """The work area Wine gives the program: the window manager's _NET_WORKAREA (the
        screen, with no panel on it), as (left, top, right, bottom)."""
        out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True,
                             text=True, env={**os.environ, "DISPLAY": self.display}).stdout
        left, top, width, height = (int(v) for v in out.split("=", 1)[1].split(",")[:4])
        return left, top, left + width, top + height

    def icons(self, window: int) -> dict:
        """The window's _NET_WM_ICON images by their size: ARGB pixels, row by row."""
        out = subprocess.run(["xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON",
                              "32c", " $0+", "_NET_WM_ICON"], capture_output=True, text=True,
                             env={**os.environ, "DISPLAY": self.display}).stdout
        values = [int(v) for v in out.partition(" ")[2].split(",") if v.strip()]
        images = {}
        while len(values) >= 2:
            width, height = values[0], values[1]
            images[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        return images

    def last_bounds(self) -> list:
        """The bounds the program last gave the web view."""
        return [c["value"] for c in self.calls() if c["call"] == "put_Bounds"][-1]

    # --- the tests -----------------------------------------------------------------------------

    def test_the_frame_its_limits_and_a_second_launch(self):
        declared = main_window()
        inner = (declared["innerSize"]["width"], declared["innerSize"]["height"])
        minimum = (declared["minInnerSize"]["width"], declared["minInnerSize"]["height"])
        first, window = self.start_program("first")

        # The window manager's title bar shows the title and the program's icon, pixel for
        # pixel the images of its icon file at the system's two icon sizes.
        self.assertEqual(x11.text_property(self.display, window, "_NET_WM_NAME"), TITLE)
        icons = self.icons(window)
        self.assertEqual(sorted(icons), [(16, 16), (32, 32)])
        for size, pixels in icons.items():
            self.assertEqual(pixels, icon_file_pixels(size), f"the {size} icon")

        # The declared inner size, the frame centred on the work area.
        frame = self.frame()
        self.assertEqual(frame["inner"], inner)
        self.assertEqual(self.x_size(window), inner)
        outer, area = frame["outer"], self.work_area()
        for near, far in ((outer[0] - area[0], area[2] - outer[2]),
                          (outer[1] - area[1], area[3] - outer[3])):
            self.assertLessEqual(abs(near - far), 1, (outer, area))
        self.assertEqual(self.last_bounds(), [0, 0, *inner])
        self.screenshot("studio-window")

        # Made smaller than the declared minimum, it keeps the minimum, the web view filling it.
        self.assertEqual(self.frame(resize_to=(400, 300))["inner"], minimum)
        self.wait_until(lambda: self.x_size(window) == minimum, "the X window at the minimum")
        self.wait_until(lambda: self.last_bounds() == [0, 0, *minimum],
                        "the web view to fill the smaller frame")

        # Another program's window in front; a second launch ends with 0, opens nothing and
        # brings the studio window forward.
        self.start("notepad", name="notepad")
        self.wait_until(lambda: not self.frame()["foreground"], "the other program in front")
        second = self.start(self.program, name="second")
        self.assertEqual(second.wait(wine_session.TIMEOUT), 0, self.output("second"))
        self.wait_until(lambda: self.frame()["foreground"], "the studio window in front")
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == window,
                        "the studio window on top of the other")
        self.assertEqual(self.x_windows(TITLE), [str(window)])
        environments = [c for c in self.calls()
                        if c["call"] == "CreateCoreWebView2EnvironmentWithOptions"]
        self.assertEqual(len(environments), 1, environments)
        self.assertIsNone(first.poll())
        self.screenshot("after-second-launch")
        self.close(first, window)

    def test_the_web_view_set_up_and_what_the_program_answers_the_runtime(self):
        first, window = self.start_program("first")
        local_data = self.wine("cmd", "/c", "echo", "%LOCALAPPDATA%", display=False)
        profile = local_data.stdout.strip() + "\\" + manifest()["identity"]["identifier"]

        set_up = [c for c in self.calls() if c["call"] in (
            "CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Controller",
            "AddScriptToExecuteOnDocumentCreated", "add_NavigationStarting",
            "add_NewWindowRequested", "Navigate")]
        # The bridge's script first, then the program's page script.
        self.assertEqual([c["call"] for c in set_up], [
            "CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Controller",
            "AddScriptToExecuteOnDocumentCreated", "AddScriptToExecuteOnDocumentCreated",
            "add_NavigationStarting", "add_NewWindowRequested", "Navigate"])
        self.assertEqual(set_up[0]["user_data_folder"], profile)
        self.assertTrue(set_up[1]["parent_is_window"])
        self.assertIn("chrome.webview", set_up[2]["script"])
        self.assertEqual(set_up[3]["script"], shell_flags_script())
        self.assertEqual(set_up[-1]["uri"], studio_page())
        self.assertNotIn({"call": "put_AreDevToolsEnabled", "value": True}, self.calls())

        # What the program answers each event, and what it hands to the opener.
        cases = [
            # (event, its reply, addresses opened by it)
            ({"fire": "NavigationStarting", "uri": studio_page() + "?tab=2"},
             {"cancel": False}, []),
            ({"fire": "NavigationStarting", "uri": "https://example.com/", "user_initiated": True},
             {"cancel": True}, ["https://example.com/"]),
            ({"fire": "NavigationStarting", "uri": "about:blank"}, {"cancel": False}, []),
            ({"fire": "NewWindowRequested", "uri": "https://example.net/a?b=1&c=%20d"},
             {"handled": True, "new_window": False}, ["https://example.net/a?b=1&c=%20d"]),
            ({"fire": "NewWindowRequested", "uri": "about:blank"},
             {"handled": True, "new_window": False}, []),
            # A frame's navigation is not the program's to judge, nor to open elsewhere.
            ({"fire": "FrameNavigationStarting", "uri": "https://ads.example.org/frame"},
             None, []),
        ]
        expected_opened = []
        for event, reply, opened in cases:
            with self.subTest(event=event):
                answer = self.fire(**event)
                if reply is not None:
                    self.assertEqual(answer, reply)
                expected_opened += opened
                if opened:
                    self.wait_until(lambda: len(self.opened()) >= len(expected_opened),
                                    f"{opened} to reach the opener")
        # No window came of it: the studio's is the only one the window manager has.
        self.assertEqual(x11.stacking_order(self.display), [window])
        self.close(first, window)
        # Once every program of the session has ended, each address reached the opener once.
        self.wait_session_end()
        self.assertEqual(self.opened(), expected_opened)


if __name__ == "__main__":
    wine_session.main()
