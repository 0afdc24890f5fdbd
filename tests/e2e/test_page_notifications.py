"""The studio page's notifications: they reach the desktop's notification server under the
program's name and icon, with the page's title and text; activating one brings the window
forward and tells the page it was clicked."""

import json
import os
import select
import subprocess

import harness
import x11
from harness import STUDIO, STUDIO_PAGE

STORE = os.path.join(".local", "share", "com.quillmarch.studio", "permissions.json")
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_server.py")

# Once clicked (WebKit asks for a user's gesture), the page asks for permission, which the
# stored answer grants at once, and shows three notifications: the test activates the first,
# the page closes the second once the test serves /close-second, the server closes the third.
NOTIFY = """
afterPaint().then(() => report('ready', true));
document.addEventListener('click', async () => {
  report('permission', await Notification.requestPermission());
  const shown = [
    new Notification('Отчёт готов', {body: '<a href="https://other.example/">Ада</a> & отчёт'}),
    new Notification('Второе', {body: 'закроет страница'}),
    new Notification('Третье', {body: 'закроет сервер'}),
  ];
  shown.forEach((notification, index) => {
    notification.onclick = () => report('click', {index: index, state: document.visibilityState});
    notification.onclose = () => report('close', index);
  });
  await waitFor('/close-second');
  shown[1].close();
}, {once: true});
"""


class NotificationServer:
    """notification_server.py on the test's session bus, run as the program's user, as a
    desktop's notification server is."""

    def __init__(self, test):
        self.log = os.path.join(test.workdir, "notifications.log")
        errors = self.log + ".stderr"
        for path in (self.log, errors):
            open(path, "w").close()
        user = harness.RUN.user
        if user:
            user.hand_over(test.workdir)
        test.environment()  # starts the test's session bus
        with open(errors, "w") as stderr:
            self.proc = subprocess.Popen(
                [harness._system_python(), "-I", SERVER, self.log],
                env={"PATH": "/usr/bin:/bin", "HOME": test.home,
                     "DBUS_SESSION_BUS_ADDRESS": test.bus.address},
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr,
                **({} if user is None else {"user": user.uid, "group": user.gid,
                                            "extra_groups": []}))
        test.helpers.append(self.proc)
        test.addCleanup(self.proc.stdin.close)
        test.addCleanup(self.proc.stdout.close)
        ready, _, _ = select.select([self.proc.stdout], [], [], harness.TIMEOUT)
        if (self.proc.stdout.readline() if ready else b"") != b"ready\n":
            with open(errors, encoding="utf-8", errors="replace") as f:
                raise AssertionError(f"the notification server did not start:\n{f.read()}")

    def calls(self) -> list[dict]:
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def emit(self, signal: str, number: int, *args, forged: bool = False) -> None:
        command = {"signal": signal, "id": number, "args": list(args), "forged": forged}
        self.proc.stdin.write((json.dumps(command) + "\n").encode())
        self.proc.stdin.flush()


def grant_notifications(test) -> None:
    os.makedirs(os.path.dirname(os.path.join(test.home, STORE)))
    with open(os.path.join(test.home, STORE), "w", encoding="utf-8") as f:
        json.dump({STUDIO: {"notifications": True}}, f)


def open_notifying_page(test) -> tuple:
    """Launches the program on the page above and clicks it: the program and its window, once
    the page holds the permission."""
    test.serve(STUDIO_PAGE, harness.page(NOTIFY))
    program = test.launch()
    window = program.wait_window()
    test.wait_report("ready")
    x11.click(test.display, window, 200, 200)
    test.assertEqual(test.wait_report("permission"), "granted")
    return program, window


class PageNotificationTest(harness.TestCase):
    window_manager = True

    def setUp(self):
        super().setUp()
        grant_notifications(self)
        self.notifications = NotificationServer(self)

    def calls_of(self, name: str) -> list[dict]:
        return [call for call in self.notifications.calls() if call["call"] == name]

    def test_notifications_carry_the_programs_name_and_a_click_brings_the_window(self):
        program, window = open_notifying_page(self)
        first, second, third = self.wait_until(
            lambda: len(self.calls_of("Notify")) == 3 and self.calls_of("Notify"),
            "three notifications")
        expected = {"app_name": "Quillmarch Studio", "replaces_id": 0,
                    "app_icon": "com.quillmarch.studio", "actions": ["default", ""],
                    "hints": {"desktop-entry": "com.quillmarch.studio"}, "expire_timeout": -1}
        for call, summary, body in (
                # The server reads markup: the page's text shows as written, no link.
                (first, "Отчёт готов",
                 '&lt;a href="https://other.example/"&gt;Ада&lt;/a&gt; &amp; отчёт'),
                (second, "Второе", "закроет страница"),
                (third, "Третье", "закроет сервер")):
            with self.subTest(summary):
                self.assertEqual({key: call[key] for key in expected}, expected)
                self.assertEqual((call["summary"], call["body"]), (summary, body))

        with self.subTest("the page closes one"):
            self.serve(STUDIO + "/close-second", "go")
            self.assertEqual(self.wait_report("close"), 1)
            self.wait_until(lambda: self.calls_of("CloseNotification"), "CloseNotification")
            self.assertEqual(self.calls_of("CloseNotification"), [
                {"call": "CloseNotification", "id": second["id"]}])

        with self.subTest("another program, or another action, cannot activate one"):
            self.cover(window)
            self.notifications.emit("ActionInvoked", first["id"], "default", forged=True)
            self.notifications.emit("ActionInvoked", first["id"], "reply")
            # The server's word, which comes after those: they were heard by now.
            self.notifications.emit("NotificationClosed", third["id"], 2)
            self.assertEqual(self.wait_reports("close", 2), [1, 2])
            self.assertEqual(self.server.report_values("click"), [])
            self.assertNotEqual(x11.stacking_order(self.display)[-1], window)

        with self.subTest("activated, it brings the window forward and the page hears a click"):
            self.notifications.emit("ActionInvoked", first["id"], "default")
            self.assertEqual(self.wait_report("click"), {"index": 0, "state": "visible"})
            self.wait_until(lambda: x11.stacking_order(self.display)[-1] == window,
                            "the window on top")
            self.wait_until(lambda: x11.focused_top_level(self.display)
                            == x11.top_level_of(self.display, window), "the window's focus")
            # Done with, it leaves the desktop and the page.
            self.assertEqual(self.wait_reports("close", 3), [1, 2, 0])
            self.wait_until(lambda: first["id"] in [call["id"] for call in
                                                    self.calls_of("CloseNotification")],
                            "the clicked notification closed")
            self.assertEqual(self.server.report_values("click"),
                             [{"index": 0, "state": "visible"}])

        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def cover(self, window: int) -> None:
        """Puts another window, with the focus, over the program's."""
        self.spawn("xmessage", "-geometry", f"{x11.SCREEN_WIDTH}x{x11.SCREEN_HEIGHT}+0+0",
                   "a window on top")
        cover = self.wait_until(lambda: x11.search(self.display, name="^xmessage$"),
                                "the covering window")[0]
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == cover,
                        "the covering window on top")
        x11.focus(self.display, cover)
        self.wait_until(lambda: x11.focused_top_level(self.display)
                        != x11.top_level_of(self.display, window), "the focus elsewhere")


class WithoutNotificationServerTest(harness.TestCase):
    def test_a_notification_nobody_shows_is_closed_for_the_page_and_said(self):
        # The session bus has no notification server, and starts none.
        grant_notifications(self)
        program, window = open_notifying_page(self)
        self.assertEqual(sorted(self.wait_reports("close", 3)), [0, 1, 2])
        self.assertEqual(program.stderr.count("the notification was not shown: "), 3,
                         program.stderr)
        self.assertTrue(program.running())
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
