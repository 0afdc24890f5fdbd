"""The program runs as an ordinary user, as people run it: no process of it has root or any
capability, and its web content runs in the sandbox of its own namespaces."""

import os

import harness
import sandbox
from harness import RUN, STUDIO_PAGE


def status_fields(pid: int) -> dict:
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        return dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)


def namespace(pid: int, kind: str) -> str:
    return os.readlink(f"/proc/{pid}/ns/{kind}")


class OrdinaryUserTest(harness.TestCase):
    def test_every_process_is_the_user_s_and_web_content_is_sandboxed(self):
        if RUN.user is None:
            self.skipTest("this run has no other user to switch to (started without root)")
        self.serve(STUDIO_PAGE, harness.page("report('loaded', location.href);",
                                             body="<h1>Studio stand-in</h1>"))
        program = self.launch()
        program.wait_window()
        self.assertEqual(self.wait_report("loaded"), STUDIO_PAGE)

        mine = [p for p in sandbox.processes() if p[0] not in RUN.infrastructure]
        names = sorted(name for _, _, _, name in mine)
        self.assertIn("WebKitWebProces", names)
        for pid, _, _, name in mine:
            with self.subTest(name, pid=pid):
                fields = status_fields(pid)
                uid = str(RUN.user.uid)
                self.assertEqual(fields["Uid"].split(), [uid] * 4)
                self.assertEqual(fields["Gid"].split(), [str(RUN.user.gid)] * 4)
                self.assertEqual(int(fields["CapEff"], 16), 0)
                self.assertEqual(int(fields["CapPrm"], 16), 0)

        # Page content lives in user and PID namespaces of its own, made by the sandbox.
        for pid, _, _, name in mine:
            if name == "WebKitWebProces":
                with self.subTest("web process namespaces", pid=pid):
                    for kind in ("user", "pid", "net"):
                        self.assertNotEqual(namespace(pid, kind), namespace(program.pid, kind))

        # Files it made are the user's, and the test (root) reads them as usual.
        storage = os.path.join(self.home, ".local", "share", "com.quillmarch.studio")
        self.assertEqual(os.stat(storage).st_uid, RUN.user.uid)


if __name__ == "__main__":
    harness.main()
