"""Another program of the same user holds connections to the hand-off socket open without
writing, more than the running instance keeps at once: a real second launch still gets
through, raises the window and ends with status 0."""

import harness
from test_shell_single_instance import InstanceTestCase, listening_for_hand_offs

IDLE_CONNECTIONS = 40

# Runs as the program's user, as such a program would: the instance takes connections of its
# own user only.
HOLD_CONNECTIONS = """
import socket, sys, time
held = []
for _ in range(int(sys.argv[2])):
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    held.append(s)
print("holding", flush=True)
time.sleep(3600)
"""


class IdleConnectionsTest(InstanceTestCase):
    def test_idle_connections_do_not_keep_a_second_launch_out(self):
        first, window = self.start_first()
        socket_path = listening_for_hand_offs(first)
        self.assertIsNotNone(socket_path)
        self.cover(window)
        holder = self.launch("-I", "-c", HOLD_CONNECTIONS, socket_path, str(IDLE_CONNECTIONS),
                             program=harness._system_python())
        self.wait_until(lambda: "holding" in holder.stdout,
                        "the idle connections to be open")
        self.assertTrue(holder.running(), holder.stderr)

        self.assert_second_launch_ends_without_a_window(self.launch("through"))
        self.assert_raised(first, window)
        self.assertTrue(holder.running())


if __name__ == "__main__":
    harness.main()
