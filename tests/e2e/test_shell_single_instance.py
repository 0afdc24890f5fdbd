"""One running instance per user: a second launch raises the first one's window and ends."""

import fcntl
import os
import time

import harness
import process_facts
import x11
from harness import STUDIO_PAGE

# The lock file and the hand-off socket, in $XDG_RUNTIME_DIR or a private folder in /tmp.
INSTANCE_LOCK = "com.quillmarch.studio-sim"
HAND_OFF_SOCKET = "com.quillmarch.studio-siw"


def listening_for_hand_offs(program):
    """The path of the hand-off socket this very launch listens on, once it holds the instance
    lock beside it; None before (a file of an earlier launch never counts)."""
    path = process_facts.listening_socket(program.pid, HAND_OFF_SOCKET)
    if path and process_facts.holds_lock(program.pid,
                                         os.path.join(os.path.dirname(path), INSTANCE_LOCK)):
        return path
    return None


COUNT_LOADS = harness.page("""
  const load = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', load);
  report('load', load);
""", body="<h1 style='font: bold 72px sans-serif'>Studio stand-in</h1>")


class InstanceTestCase(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.serve(STUDIO_PAGE, COUNT_LOADS)

    def start_over(self):
        """Ends what the test started so far, for the next case of a table."""
        self.end_processes()
        self.helpers.clear()
        self.server.reset()
        self.serve(STUDIO_PAGE, COUNT_LOADS)

    def start_first(self, env=None):
        first = self.launch(env=env)
        window = first.wait_window()
        self.assertEqual(self.wait_report("load"), 1)
        return first, window

    def cover(self, window):
        """Puts another window over the whole screen, on top of the program's."""
        earlier = set(x11.search(self.display, name="^xmessage$"))
        self.spawn("xmessage", "-geometry", f"{x11.SCREEN_WIDTH}x{x11.SCREEN_HEIGHT}+0+0",
                   "a window on top")
        cover = self.wait_until(
            lambda: set(x11.search(self.display, name="^xmessage$")) - earlier,
            "the covering window").pop()
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == cover,
                        "the covering window on top")
        # Without a window manager nobody moves the focus to a new window: do it here.
        x11.focus(self.display, cover)
        self.assertNotEqual(x11.focused_top_level(self.display),
                            x11.top_level_of(self.display, window))

    def assert_second_launch_ends_without_a_window(self, second):
        """Watches the second launch until it ends: it never shows a window, ends with 0."""
        deadline = time.monotonic() + harness.TIMEOUT
        while second.running() and time.monotonic() < deadline:
            self.assertEqual(second.windows(), [])
            time.sleep(0.05)
        self.assertEqual(second.wait_exit(), 0)
        self.assertEqual(second.stderr, "")

    def assert_raised(self, first, window):
        """The first instance's window is on top with the focus, and nothing else changed:
        the same one window, the page not loaded again."""
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == window,
                        "the first window on top")
        self.wait_until(lambda: x11.focused_top_level(self.display)
                        == x11.top_level_of(self.display, window),
                        "the first window to have the focus")
        self.assertTrue(first.running())
        self.assertEqual(first.windows(), [window])
        self.assertEqual(x11.search(self.display, name="^Quillmarch Studio$"), [window])
        self.assertEqual(self.server.report_values("load"), [1])
        # What the user sees: the page, painted again in the raised window.
        self.wait_shows_dark_text(window, "raised window")


class SingleInstanceTest(InstanceTestCase):
    def test_second_launch_with_arguments_raises_the_first_window_and_ends_with_0(self):
        runtime_dir = os.path.join(self.workdir, "runtime")
        os.mkdir(runtime_dir, 0o700)
        for name, env in (("without XDG_RUNTIME_DIR", None),
                          ("with XDG_RUNTIME_DIR", {"XDG_RUNTIME_DIR": runtime_dir})):
            with self.subTest(name):
                self.start_over()
                first, window = self.start_first(env)
                self.cover(window)
                second = self.launch("--new-window", "/tmp/report file.txt", "https://x.example/",
                                     env=env, cwd=self.home)
                self.assert_second_launch_ends_without_a_window(second)
                self.assert_raised(first, window)
                self.request_close(window)
                self.assertEqual(first.wait_exit(), 0)

    def test_launch_while_the_first_is_starting_is_handled(self):
        first = self.launch()
        # The first instance has taken the lock and listens for hand-offs; its window may not
        # exist yet.
        self.wait_until(lambda: listening_for_hand_offs(first),
                        "the first launch to hold the lock and listen for hand-offs")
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

    def test_lock_held_without_a_hand_off_socket_ends_the_launch_with_0(self):
        # Someone holds the instance lock but never listens: the launch gives up after its
        # tries and ends quietly, without a window.
        runtime_dir = os.path.join(self.workdir, "runtime")
        os.mkdir(runtime_dir, 0o700)
        with open(os.path.join(runtime_dir, INSTANCE_LOCK), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            launch = self.launch(env={"XDG_RUNTIME_DIR": runtime_dir})
            self.assert_second_launch_ends_without_a_window(launch)
        self.assertEqual(self.server.requests_for(STUDIO_PAGE), [])

    def test_after_the_first_ends_a_launch_is_a_first_instance_again(self):
        # A closed instance removes its hand-off socket; a killed one cannot, and the next
        # launch replaces what it left.
        for name, end, socket_stays in (
                ("closed", lambda first, window: self.request_close(window), False),
                ("killed", lambda first, window: first.proc.kill(), True)):
            with self.subTest(name):
                self.start_over()
                first, window = self.start_first()
                socket_path = listening_for_hand_offs(first)
                self.assertIsNotNone(socket_path)
                end(first, window)
                first.wait_exit()
                self.assertEqual(os.path.lexists(socket_path), socket_stays)
                again = self.launch()
                window = again.wait_window()
                self.assertEqual(self.wait_reports("load", 2), [1, 1])
                self.assertEqual(listening_for_hand_offs(again), socket_path)
                self.request_close(window)
                self.assertEqual(again.wait_exit(), 0)
                self.assertFalse(os.path.lexists(socket_path))


class SingleInstanceUnderWindowManagerTest(InstanceTestCase):
    window_manager = True

    def minimise(self, window):
        x11.minimise(self.display, window)
        self.wait_until(lambda: x11.window_state(self.display, window) == "Iconic",
                        "the window minimised")

    def test_second_launch_restores_and_raises_the_first_window(self):
        for name, hide in (("minimised", self.minimise), ("behind another window", self.cover)):
            with self.subTest(name):
                self.start_over()
                first, window = self.start_first()
                hide(window)
                self.assert_second_launch_ends_without_a_window(self.launch())
                self.assert_raised(first, window)
                self.assertEqual(x11.window_state(self.display, window), "Normal")
                self.assertEqual(x11.geometry(self.display, window)["map_state"], "IsViewable")

    def test_second_launch_hands_its_startup_id_to_the_window(self):
        # The startup notification identifier a launcher gave the second launch ends up on
        # the raised window, where the window manager matches it with the launcher's
        # sequence; a value that is no token never gets there, and the window is raised all
        # the same.
        first, window = self.start_first()
        for name, value, on_window in (("not a token", "two words", None),
                                       ("a startup id", "e2e-launcher-1_TIME1",
                                        "e2e-launcher-1_TIME1")):
            with self.subTest(name):
                self.cover(window)
                self.assert_second_launch_ends_without_a_window(
                    self.launch(env={"DESKTOP_STARTUP_ID": value}))
                self.assert_raised(first, window)
                self.assertEqual(x11.text_property(self.display, window, "_NET_STARTUP_ID"),
                                 on_window)


if __name__ == "__main__":
    harness.main()
