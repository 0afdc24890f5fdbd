"""A launch made while the running instance closes its window ends with a window: the closing
instance takes no more hand-offs and lets its lock go before it ends, so the launch runs as
the instance itself, however long the closing one takes to end."""

import os
import signal

import harness
import x11
from test_shell_single_instance import InstanceTestCase

TRIES = 2  # each a new race between the closing instance and the launch


def web_processes(pid):
    """The web processes below the program's process (the sandbox puts its own in between)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue  # ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        parents[int(entry)] = (int(stat[stat.rindex(")") + 2:].split()[1]), name)
    found = []
    for child, (parent, name) in parents.items():
        ancestor = parent
        while ancestor in parents and ancestor != pid:
            ancestor = parents[ancestor][0]
        if ancestor == pid and name.startswith("WebKitWebProces"):
            found.append(child)
    return found


class LaunchWhileClosingTest(InstanceTestCase):
    def close_just_after_it_appears(self):
        first = self.launch()
        return first, first.wait_window(), []

    def close_with_its_page(self):
        first, window = self.start_first()
        return first, window, []

    def close_with_its_page_process_stalled(self):
        first, window = self.start_first()
        stalled = self.wait_until(lambda: web_processes(first.pid), "the web process")
        for pid in stalled:
            os.kill(pid, signal.SIGSTOP)
        return first, window, stalled

    def test_a_launch_as_the_window_closes_opens_a_window(self):
        for name, start in (("just after the window appears", self.close_just_after_it_appears),
                            ("with the page shown", self.close_with_its_page),
                            ("while the page process is stalled",
                             self.close_with_its_page_process_stalled)):
            for attempt in range(TRIES):
                with self.subTest(name, attempt=attempt):
                    self.start_over()
                    first, window, stalled = start()
                    self.request_close(window)
                    again = self.launch("again")
                    new_window = again.wait_window()
                    self.wait_shows_dark_text(new_window, "the new window")
                    for pid in stalled:
                        os.kill(pid, signal.SIGCONT)
                    self.assertEqual(first.wait_exit(), 0, first.stderr)
                    self.assertTrue(again.running())
                    self.assertEqual(x11.search(self.display, name="^Quillmarch Studio$"),
                                     [new_window])
                    self.request_close(new_window)
                    self.assertEqual(again.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
