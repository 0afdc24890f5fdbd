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

    def __init__(self, test, log: str = "notifications.log"):
        self.log = os.path.join(test.workdir, log)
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
        self.command({"signal": signal, "id": number, "args": list(args), "forged": forged})

    def release(self) -> None:
        """Gives the server's name up; the server stays on the bus."""
        self.command({"release": True})

    def command(self, command: dict) -> None:
        self.proc.stdin.write((json.dumps(command) + "\n").encode())
        self.proc.stdin.flush()


def grant_notifications(test) -> None:
    os.makedirs(os.path.dirname(os.path.join(test.home, STORE)))
    with open(os.path.join(test.home, STORE), "w", encoding="utf-8") as f:
        json.dump({STUDIO: {"notifications": True}}, f)


def open_notifying_page(test, script: str = NOTIFY) -> tuple:
    """Launches the program on the page (NOTIFY or another that shows its notifications on a
    click) and clicks it: the program and its window, once the page holds the permission."""
    test.serve(STUDIO_PAGE, harness.page(script))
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

    def test_what_a_page_sends_is_bounded_cleaned_and_paced(self):
        # Each notification's close is reported with its index: past the pace, the page's
        # notification is closed without reaching the desktop.
        program, window = open_notifying_page(self, """
afterPaint().then(() => report('ready', true));
document.addEventListener('click', async () => {
  report('permission', await Notification.requestPermission());
  const show = (index, title, body) => {
    const notification = new Notification(title, {body});
    notification.onclose = () => report('close', index);
  };
  show(0, 'a\\0b\\r\\nc\\u202Ed\\x07e\\u0085f', 'one\\r\\ntwo\\0three\\x1b\\u2066');
  // Far past what a bus takes, once escaped for a server that reads markup.
  show(1, 'ж'.repeat(8 << 20), '&'.repeat(8 << 20));
  for (let index = 2; index < 50; ++index) show(index, 'loop ' + index, '');
  await waitFor('/shown');
  report('still', 'here');
}, {once: true});
""")
        notify = self.wait_until(lambda: len(self.calls_of("Notify")) >= 5
                                 and self.calls_of("Notify"), "the first notifications")
        with self.subTest("the title is one line without controls; the text keeps its lines"):
            self.assertEqual((notify[0]["summary"], notify[0]["body"]),
                             ("ab cde f", "one\ntwothree"))
        with self.subTest("both are bounded, at whole characters, before escaping"):
            self.assertEqual((notify[1]["summary"], notify[1]["body"]),
                             ("ж" * 199 + "…", "&amp;" * 499 + "…"))
        with self.subTest("a loop reaches the desktop at a bounded pace, said once"):
            self.wait_until(lambda: len(self.server.report_values("close"))
                            + len(self.calls_of("Notify")) == 50, "each one shown or closed")
            closed = self.server.report_values("close")
            shown = self.calls_of("Notify")
            # A burst of five, then one a second: a slow machine may let one or two more by.
            self.assertIn(len(shown), range(5, 8), shown)
            self.assertEqual(sorted(closed + [int(call["summary"].split()[1])
                                              for call in shown[2:]]), list(range(2, 50)))
            said = program.stderr.count("the notification was not shown: the page sends "
                                        "notifications faster than the desktop is given them")
            self.assertIn(said, range(1, len(shown) - 3), program.stderr)
        self.serve(STUDIO + "/shown", "go")
        self.assertEqual(self.wait_report("still"), "here")
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def test_the_next_owner_of_the_servers_name_cannot_click_the_last_ones(self):
        program, window = open_notifying_page(self, """
afterPaint().then(() => report('ready', true));
document.addEventListener('click', async () => {
  report('permission', await Notification.requestPermission());
  const show = (index) => {
    const notification = new Notification('Номер ' + index);
    notification.onclick = () => report('click', index);
    notification.onclose = () => report('close', index);
  };
  [0, 1].forEach(show);
  await waitFor('/next');
  show(2);
}, {once: true});
""")
        first, second = self.wait_until(lambda: len(self.calls_of("Notify")) == 2
                                        and self.calls_of("Notify"), "two notifications")
        self.notifications.release()
        # They left the desktop with their server.
        self.assertEqual(sorted(self.wait_reports("close", 2)), [0, 1])
        successor = NotificationServer(self, "successor.log")
        # The next server numbers its notifications from 1 too: the old ids are its own now.
        successor.emit("ActionInvoked", first["id"], "default")
        successor.emit("ActionInvoked", second["id"], "default")
        self.serve(STUDIO + "/next", "go")
        third = self.wait_until(successor.calls, "the next notification")[0]
        self.assertEqual(third["summary"], "Номер 2")
        # The server's word, which comes after the clicks: they were heard by now.
        successor.emit("NotificationClosed", third["id"], 2)
        self.assertEqual(self.wait_reports("close", 3)[2], 2)
        self.assertEqual(self.server.report_values("click"), [])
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


class BusDropsTheConnectionTest(harness.TestCase):
    # Smaller than a notification's largest message: the bus drops the connection that sends
    # one, as any bus does past its own limit.
    bus_limits = {"max_message_size": 2048}

    def test_the_window_outlives_its_notification_connection(self):
        grant_notifications(self)
        NotificationServer(self)
        program, window = open_notifying_page(self, """
afterPaint().then(() => report('ready', true));
document.addEventListener('click', async () => {
  report('permission', await Notification.requestPermission());
  new Notification('Большое', {body: '&'.repeat(1000)}).onclose = () => report('close', 0);
  await waitFor('/again');
  new Notification('Ещё').onclose = () => report('close', 1);
  await waitFor('/round-trip');
  report('round trip', location.pathname);
}, {once: true});
""")
        self.assertEqual(self.wait_report("close"), 0)
        self.serve(STUDIO + "/again", "go")
        self.assertEqual(self.wait_reports("close", 2), [0, 1])
        self.assertIn("the notification was not shown: the session bus closed the connection\n",
                      program.stderr)
        self.serve(STUDIO + "/round-trip", "go")
        self.assertEqual(self.wait_report("round trip"), "/my-studio/")
        self.assertTrue(program.running())
        self.assertEqual(program.windows(), [window])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)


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
