"""One running instance per user: a second launch raises the first one's window and ends."""

import os
import stat
import time

import harness
import x11
from harness import STUDIO_PAGE

HAND_OFF_SOCKET = "com.quillmarch.studio-siw"


def find_socket(name):
    """The path of a unix socket of that name under /tmp (which holds the test's home)."""
    for folder, _, files in os.walk("/tmp"):
        path = os.path.join(folder, name)
        try:
            if name in files and stat.S_ISSOCK(os.lstat(path).st_mode):
                return path
        except FileNotFoundError:
            pass
    return None


COUNT_LOADS = harness.page("""
  const load = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', load);
  report('load', load);
""")


class SingleInstanceTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.serve(STUDIO_PAGE, COUNT_LOADS)

    def start_first(self, env=None):
        first = self.launch(env=env)
        window = first.wait_window()
        self.assertEqual(self.wait_report("load"), 1)
        return first, window

    def cover(self, window):
        """Puts another window over the whole screen, on top of the program's."""
        self.spawn("xmessage", "-geometry", f"{x11.SCREEN_WIDTH}x{x11.SCREEN_HEIGHT}+0+0",
                   "a window on top")
        cover = self.wait_until(lambda: x11.search(self.display, name="^xmessage$"),
                                "the covering window")[0]
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == cover,
                        "the covering window on top")
        self.assertNotEqual(x11.focused_top_level(self.display), window)
        return cover

    def assert_second_launch_ends_without_a_window(self, second):
        """Watches the second launch until it ends: it never shows a window, ends with 0."""
        deadline = time.monotonic() + harness.TIMEOUT
        while second.running() and time.monotonic() < deadline:
            self.assertEqual(second.windows(), [])
            time.sleep(0.05)
        self.assertEqual(second.wait_exit(), 0)
        self.assertEqual(second.stderr, "")

    def test_second_launch_with_arguments_raises_the_first_window_and_ends_with_0(self):
        runtime_dir = os.path.join(self.workdir, "runtime")
        os.mkdir(runtime_dir, 0o700)
        for name, env in (("without XDG_RUNTIME_DIR", None),
                          ("with XDG_RUNTIME_DIR", {"XDG_RUNTIME_DIR": runtime_dir})):
            with self.subTest(name):
                first, window = self.start_first(env)
                self.cover(window)
                second = self.launch("--new-window", "/tmp/report file.txt", "https://x.example/",
                                     env=env, cwd=self.home)
                self.assert_second_launch_ends_without_a_window(second)
                self.wait_until(lambda: x11.stacking_order(self.display)[-1] == window,
                                "the first window on top")
                self.wait_until(lambda: x11.focused_top_level(self.display) == window,
                                "the first window to have the focus")
                # Nothing else changed: the same one window, the page not loaded again.
                self.assertTrue(first.running())
                self.assertEqual(first.windows(), [window])
                self.assertEqual(x11.search(self.display, name="^Quillmarch Studio$"), [window])
                self.assertEqual(self.server.report_values("load"), [1])
                self.screenshot("raised")
                self.request_close(window)
                self.assertEqual(first.wait_exit(), 0)
                self.server.reset()
                self.serve(STUDIO_PAGE, COUNT_LOADS)
                for helper in self.helpers:
                    helper.kill()
                    helper.wait()

    def test_launch_while_the_first_is_starting_is_handled(self):
        first = self.launch()
        # The first instance has taken the lock and listens for hand-offs; its window may not
        # exist yet.
        self.wait_until(lambda: find_socket(HAND_OFF_SOCKET), "the hand-off socket")
        second = self.launch("while-starting")
        self.assert_second_launch_ends_without_a_window(second)
        # The first finishes its start-up normally, with its one window on the studio page.
        window = first.wait_window()
        self.assertEqual(self.wait_report("load"), 1)
        self.assertEqual(x11.search(self.display, name="^Quillmarch Studio$"), [window])
        self.assertTrue(first.running())

    def test_two_launches_at_the_same_moment_make_one_instance(self):
        launches = [self.launch(), self.launch()]
        window = self.wait_until(lambda: x11.search(self.display, name="^Quillmarch Studio$"),
                                 "a window")[0]
        self.assertEqual(self.wait_report("load"), 1)
        going_on = [p for p in launches if p.windows() == [window]]
        self.assertEqual(len(going_on), 1)
        ended = [p for p in launches if p is not going_on[0]][0]
        self.assert_second_launch_ends_without_a_window(ended)
        self.assertTrue(going_on[0].running())
        self.assertEqual(x11.search(self.display, name="^Quillmarch Studio$"), [window])

    def test_after_the_first_closes_a_launch_is_a_first_instance_again(self):
        first, window = self.start_first()
        self.request_close(window)
        self.assertEqual(first.wait_exit(), 0)
        again = self.launch()
        window = again.wait_window()
        self.assertEqual(self.wait_reports("load", 2), [1, 1])
        self.request_close(window)
        self.assertEqual(again.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
