"""Single instance without a session runtime folder, when another local user took the name of
the private folder in /tmp first: the lock and the socket move to the user's own state folder,
and single instance is never off in silence. A session runtime folder the user cannot use is
left alone: the program and its web engine take the private folder in /tmp instead."""

import os
import shutil
import stat

import harness
from test_shell_single_instance import HAND_OFF_SOCKET, INSTANCE_LOCK, InstanceTestCase


def shared_name():
    """The private folder's name in /tmp for the user the program runs as."""
    uid = harness.RUN.user.uid if harness.RUN.user else os.geteuid()
    return f"/tmp/com.quillmarch.studio-{uid}"


OFF = "Single instance is off"


def unplant():
    if os.path.islink(shared_name()):
        os.unlink(shared_name())
    shutil.rmtree(shared_name(), ignore_errors=True)


def plant_link():
    unplant()
    os.makedirs("/tmp/theirs", exist_ok=True)
    os.symlink("/tmp/theirs", shared_name())


def plant_open_folder():
    unplant()
    os.mkdir(shared_name())
    os.chmod(shared_name(), 0o777)


class InstanceFolderTest(InstanceTestCase):
    def state_folder(self):
        return os.path.join(self.home, ".local", "state", "com.quillmarch.studio")

    def test_a_planted_folder_moves_the_instance_into_the_state_folder(self):
        for name, plant in (("a link", plant_link), ("a folder open to others", plant_open_folder)):
            with self.subTest(name):
                self.start_over()
                plant()
                first, window = self.start_first()
                second = self.launch("again")
                self.assert_second_launch_ends_without_a_window(second)
                self.assertEqual(first.windows(), [window])
                self.assertEqual(self.server.report_values("load"), [1])

                folder = self.state_folder()
                self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700)
                self.assertTrue(stat.S_ISDIR(os.lstat(folder).st_mode))
                self.assertTrue(os.path.isfile(os.path.join(folder, INSTANCE_LOCK)))
                self.assertTrue(stat.S_ISSOCK(os.lstat(os.path.join(folder, HAND_OFF_SOCKET)).st_mode))
                # Nothing went into the planted folder, and nothing was said.
                self.assertEqual(os.listdir(shared_name()), [])
                self.assertNotIn(OFF, first.stderr)
                self.request_close(window)
                self.assertEqual(first.wait_exit(), 0)

    def test_without_any_private_folder_each_launch_says_single_instance_is_off(self):
        plant_link()
        os.makedirs(os.path.dirname(self.state_folder()), exist_ok=True)
        os.symlink("/tmp/theirs", self.state_folder())
        first, window = self.start_first()
        second = self.launch("again")
        second.wait_window()
        self.assertEqual(self.wait_reports("load", 2), [1, 1])
        for launch in (first, second):
            lines = [line for line in launch.stderr.splitlines() if OFF in line]
            self.assertEqual(len(lines), 1, launch.stderr)
            self.assertIn(shared_name(), lines[0])
            self.assertIn(self.state_folder(), lines[0])
        self.assertEqual(os.listdir("/tmp/theirs"), [])

    def test_a_session_runtime_folder_the_user_cannot_use_is_left_alone(self):
        # The web engine makes its sandbox's sockets in $XDG_RUNTIME_DIR.
        if harness.RUN.user is None:
            self.skipTest("needs the program to run as an ordinary user")
        theirs = "/tmp/run-theirs"
        for name, folder in (("a folder of another user", theirs),
                             ("a folder that is not there", "/tmp/run-missing")):
            with self.subTest(name):
                self.start_over()
                unplant()
                os.makedirs(theirs, mode=0o700, exist_ok=True)
                os.chown(theirs, 65534, 65534)
                env = {"XDG_RUNTIME_DIR": folder}
                first, window = self.start_first(env)
                second = self.launch("again", env=env)
                self.assert_second_launch_ends_without_a_window(second)
                self.assertEqual(first.windows(), [window])
                self.assertTrue(stat.S_ISSOCK(
                    os.lstat(os.path.join(shared_name(), HAND_OFF_SOCKET)).st_mode))
                self.assertEqual(os.listdir(theirs), [])
                self.assertFalse(os.path.exists("/tmp/run-missing"))
                self.assertEqual(first.stderr, "")
                self.request_close(window)
                self.assertEqual(first.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
