"""The keys and menus of the window: full screen (F11, Escape, the page's own), zoom (Ctrl +,
Ctrl -, Ctrl 0, Ctrl + wheel), reload (Ctrl+R, F5), print (Ctrl+P) and the context menu."""

import subprocess

import harness
import window_text
import x11
from harness import OTHER, STUDIO_PAGE

# Reports the page's size in CSS pixels and whether it is full screen at load and whenever
# that changes; a click anywhere asks for the page's own full screen.
SIZE_PAGE = harness.page("""
const state = () => ({w: innerWidth, h: innerHeight, full: !!document.fullscreenElement});
afterPaint().then(() => {
  const box = document.getElementById('link').getBoundingClientRect();
  report('link', [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)]);
  report('loaded', state());
});
addEventListener('resize', () => report('state', state()));
document.addEventListener('fullscreenchange', () => report('state', state()));
document.addEventListener('click', () => document.documentElement.requestFullscreen());
""", body="<p style='font: 32px sans-serif'>Keys</p>"
          f"<p><a id=link style='font: 32px sans-serif' href='{OTHER}/linked'>a link</a></p>")


class WindowKeysTest(harness.TestCase):
    window_manager = True  # full screen is the window manager's

    def xdotool(self, *argv: str) -> None:
        subprocess.run(["xdotool", *argv], env={"DISPLAY": self.display}, check=True, timeout=30)

    def open_menu(self, window: int, x: int, y: int) -> None:
        before = len(x11.search(self.display))
        self.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "3")
        self.wait_until(lambda: len(x11.search(self.display)) > before, "the context menu")

    def wait_state(self, what: str, **expected):
        def seen():
            states = self.server.report_values("state")
            return states and all(states[-1][k] == v for k, v in expected.items()) and states[-1]
        return self.wait_until(seen, what)

    def test_full_screen_zoom_reload_and_print(self):
        self.serve(STUDIO_PAGE, SIZE_PAGE)
        program = self.launch()
        self.assertEqual(self.wait_report("loaded"), {"w": 1440, "h": 900, "full": False})
        window = program.wait_window()

        steps = [
            ("F11", ["F11"], {"w": 1920, "h": 1080, "full": False}),
            ("Escape leaves", ["Escape"], {"w": 1440, "h": 900}),
            ("Ctrl +", ["ctrl+plus"], {"w": round(1440 / 1.1)}),
            ("Ctrl -", ["ctrl+minus"], {"w": 1440}),
            ("Ctrl - again", ["ctrl+minus"], {"w": 1600}),
            ("Ctrl 0", ["ctrl+0"], {"w": 1440}),
        ]
        for name, keys, expected in steps:
            with self.subTest(name):
                window_text.keys(self.display, window, *keys)
                self.wait_state(name, **expected)

        with self.subTest("Ctrl + wheel"):
            x11.focus(self.display, window)
            self.xdotool("mousemove", "--window", str(window), "700", "450")
            self.xdotool("keydown", "ctrl", "click", "4", "keyup", "ctrl")
            self.wait_state("zoomed in by the wheel", w=round(1440 / 1.1))
            self.xdotool("keydown", "ctrl", "click", "5", "keyup", "ctrl")
            self.wait_state("zoomed out by the wheel", w=1440)

        with self.subTest("the page's own full screen"):
            self.xdotool("mousemove", "--window", str(window), "700", "450", "click", "1")
            self.wait_state("the page full screen", w=1920, h=1080, full=True)
            window_text.keys(self.display, window, "Escape")
            self.wait_state("the page back in the window", w=1440, h=900, full=False)

        for count, key in enumerate(["ctrl+r", "F5"], start=2):
            with self.subTest(key):
                window_text.keys(self.display, window, key)
                self.wait_reports("loaded", count)

        with self.subTest("Ctrl+P"):
            window_text.keys(self.display, window, "ctrl+p")
            dialog = self.wait_until(lambda: [w for w in program.windows() if w != window],
                                     "the print dialog")[0]
            print(f"\nscreenshot: {self.screenshot('print-dialog')}")
            self.request_close(dialog)
            self.wait_until(lambda: program.windows() == [window], "the print dialog to close")

        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def test_context_menu_of_a_link_opens_it_in_the_browser(self):
        self.serve(STUDIO_PAGE, SIZE_PAGE)
        program = self.launch()
        x, y = self.wait_report("link")
        window = program.wait_window()
        x11.focus(self.display, window)
        # Right-click on the link: the program's item comes first.
        self.open_menu(window, x, y)
        print(f"\nscreenshot: {self.screenshot('link-menu')}")
        self.xdotool("key", "Down", "Return")
        self.assertEqual(self.wait_opened(1), [[f"{OTHER}/linked"]])
        self.assertEqual(self.server.report_values("state"), [])  # the page stayed
        self.assertEqual(len(self.server.report_values("loaded")), 1)
        # Right-click on the page itself: no back, forward or reload to choose.
        self.open_menu(window, 700, 600)
        print(f"\nscreenshot: {self.screenshot('page-menu')}")
        self.xdotool("key", "Escape")
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
