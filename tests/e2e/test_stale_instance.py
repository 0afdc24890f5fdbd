"""An instance killed outright leaves its lock file and its hand-off socket behind; neither ever
stops the next launch from becoming the running instance, which then takes hand-offs again."""

import os
import signal
import stat

import harness
import process_facts
from harness import STUDIO_PAGE
from test_shell_single_instance import (COUNT_LOADS, INSTANCE_LOCK, InstanceTestCase,
                                        listening_for_hand_offs)


class StaleInstanceTest(InstanceTestCase):
    def kill_while_listening(self):
        first = self.launch()
        self.wait_until(lambda: listening_for_hand_offs(first),
                        "the first launch to hold the lock and listen for hand-offs")
        return first, None

    def kill_with_its_window(self):
        first, _ = self.start_first()
        return first, None

    def kill_while_a_launch_hands_over(self):
        # The first stops answering, a second launch connects and waits for its answer.
        first, _ = self.start_first()
        os.kill(first.pid, signal.SIGSTOP)
        second = self.launch("handing-over")
        self.wait_until(lambda: process_facts.has_connected_socket(second.pid),
                        "the second launch to connect")
        return first, second

    def test_a_killed_instance_never_blocks_the_next_start(self):
        for name, start in (("while it listens, before its window", self.kill_while_listening),
                            ("with its window open", self.kill_with_its_window),
                            ("while a second launch hands over to it",
                             self.kill_while_a_launch_hands_over)):
            with self.subTest(name):
                self.start_over()
                first, second = start()
                socket_path = listening_for_hand_offs(first)
                self.assertIsNotNone(socket_path)
                first.proc.kill()
                self.assertEqual(first.wait_exit(), -signal.SIGKILL)
                if second is not None:
                    # Its partner gone, the waiting launch ends as a handed-over one does.
                    self.assert_second_launch_ends_without_a_window(second)
                self.assertTrue(stat.S_ISSOCK(os.lstat(socket_path).st_mode),
                                "the killed instance's socket stays behind")
                self.assertTrue(os.path.exists(os.path.join(os.path.dirname(socket_path),
                                                            INSTANCE_LOCK)))

                # The next launch is the running instance, and it takes hand-offs itself.
                self.server.reset()
                self.serve(STUDIO_PAGE, COUNT_LOADS)
                again = self.launch()
                window = again.wait_window()
                self.assertEqual(self.wait_report("load"), 1)
                self.assertEqual(listening_for_hand_offs(again), socket_path)
                self.assert_second_launch_ends_without_a_window(self.launch("after"))
                self.assertTrue(again.running())
                self.assertEqual(again.windows(), [window])
                self.request_close(window)
                self.assertEqual(again.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
