"""Fifty launches at the same moment while no instance runs: one of them becomes the running
instance with the one window, every other ends with status 0, and no second window ever shows."""

import threading

import harness
import x11
from harness import STUDIO_PAGE

LAUNCHES = 50


class LaunchStormTest(harness.TestCase):
    def test_fifty_launches_at_once_make_one_instance_and_one_window(self):
        self.serve(STUDIO_PAGE, harness.page("report('load', location.href);"))
        # Every visible window with a title (no window manager runs, so only programs' own
        # windows have one), sampled with xdotool for as long as launches are running.
        most_windows, seen = 0, set()
        watching = threading.Event()
        watching.set()

        def watch():
            nonlocal most_windows
            while watching.is_set():
                windows = x11.search(self.display, name=".")
                most_windows = max(most_windows, len(windows))
                seen.update(windows)

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            launches = [self.launch(f"launch-{i}") for i in range(LAUNCHES)]
            window = self.wait_until(lambda: x11.search(self.display, name="^Quillmarch Studio$"),
                                     "the window")[0]
            self.assertEqual(self.wait_report("load"), STUDIO_PAGE)
            self.wait_until(lambda: sum(p.running() for p in launches) == 1,
                            "all launches but one to end")
        finally:
            watching.clear()
            watcher.join()

        [first] = [p for p in launches if p.running()]
        self.assertEqual(first.windows(), [window])
        statuses = [p.wait_exit() for p in launches if p is not first]
        self.assertEqual(statuses, [0] * (LAUNCHES - 1))
        self.assertEqual([p.stderr for p in launches if p is not first and p.stderr], [])
        self.assertEqual(most_windows, 1, f"windows seen: {sorted(seen)}")
        self.assertEqual(seen, {window})
        self.assertEqual(self.server.report_values("load"), [STUDIO_PAGE])

        self.request_close(window)
        self.assertEqual(first.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
