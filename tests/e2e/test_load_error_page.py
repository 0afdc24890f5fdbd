"""When the studio cannot be shown, the window shows the program's error page, which says why
and brings the studio back by itself once it answers, as a first load."""

import json
import os
import subprocess

import harness
import studio_server
import window_text
from harness import STUDIO, STUDIO_HOST, STUDIO_PAGE

STUDIO_PORT = 443
RETRY = "Повторить"

# The studio page reports what a first load gives it: the flags, the device identity in page
# storage and a command of its grant.
STUDIO_CHECK = harness.page("""
(async function () {
  const outcome = await callOutcome('open_report_export', {id: 'ab12', title: 'Отчёт'});
  report('studio', {flags: [window.__QUILLMARCH_SHELL__ === true,
                            window.__QUILLMARCH_REPORT_EXPORT__ === true],
                    identity: localStorage.getItem('qlm-studio-device'),
                    grant: outcome});
})();
""")


class LoadErrorPageTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(self.server.listen, STUDIO_PORT)
        settings = os.path.join(self.home, "Quillmarch-Studio")
        os.makedirs(settings)
        with open(os.path.join(settings, "config.json"), "w") as f:
            json.dump({"cloud": {"deviceId": "device-1234"}}, f)

    def untrusted_certificate(self) -> tuple[str, str]:
        cert, key = (os.path.join(self.workdir, n) for n in ("untrusted.pem", "untrusted.key"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", f"/CN={STUDIO_HOST}", "-addext", f"subjectAltName=DNS:{STUDIO_HOST}",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        return cert, key

    def wait_shown_text(self, window: int, *parts: str) -> str:
        """The window's text once it holds every part."""
        return self.wait_until(
            lambda: (lambda text: all(p in text for p in parts) and text)(
                window_text.shown_text(self.display, window)),
            f"the window to show {parts}", interval=0.5)

    def test_error_page_says_why_and_the_studio_returns_by_itself(self):
        cases = {
            # what fails: (break it, the sentence, a piece of the technical reason, mend it)
            "not listening": (lambda: self.server.stop_listening(STUDIO_PORT),
                              "Сервер студии не отвечает.", "Connection refused",
                              lambda: self.server.listen(STUDIO_PORT)),
            "certificate not trusted": (
                lambda: self.server.listen(STUDIO_PORT, *self.untrusted_certificate()),
                "Сертификат сервера студии не прошёл проверку: соединение небезопасно. Обойти "
                "проверку нельзя — студия откроется, когда сервер предъявит верный сертификат.",
                "TLS certificate rejected: issuer not trusted",
                lambda: self.server.listen(STUDIO_PORT)),
            "503": (lambda: self.serve(STUDIO_PAGE, "busy", status=503),
                    "Сервер студии временно недоступен.", "HTTP 503",
                    lambda: self.serve(STUDIO_PAGE, STUDIO_CHECK)),
        }
        for name, (break_it, sentence, detail, mend) in cases.items():
            with self.subTest(name):
                self.end_processes()
                self.server.listen(STUDIO_PORT)
                self.server.reset()
                self.serve(STUDIO_PAGE, STUDIO_CHECK)
                break_it()
                program = self.launch()
                window = program.wait_window()
                text = self.wait_shown_text(window, sentence, "Повторю попытку через")
                for expected in ("Quillmarch Studio", detail, RETRY):
                    self.assertIn(expected, text)
                self.assertNotIn("busy", text)
                print(f"\nscreenshot: {self.wait_shows_dark_text(window, 'error-' + name.replace(' ', '-'))}")
                self.assertEqual(self.server.report_values("studio"), [])

                mend()
                seen = self.wait_report("studio")
                self.assertEqual(seen["flags"], [True, True])
                self.assertEqual(seen["identity"], "device-1234")
                # The command ran (the grant holds) and refused the report number itself.
                self.assertEqual(seen["grant"], {"error": "Неверный номер отчёта"})
                self.request_close(window)
                self.assertEqual(program.wait_exit(), 0)

    def test_network_back_tries_at_once_and_a_network_change_reloads_no_working_page(self):
        # The stand-in's namespace has no default route: the system says "no network" until
        # the test adds one.
        self.addCleanup(subprocess.run, ["ip", "route", "del", "default"], capture_output=True)
        self.serve(STUDIO_PAGE, "busy", status=503)
        program = self.launch()
        window = program.wait_window()
        # Tries after 1, 2, 4 and 8 s: the next one is 16 s after the fifth.
        tries = self.wait_until(lambda: len(self.server.requests_for(STUDIO_PAGE)) >= 5 and
                                self.server.requests_for(STUDIO_PAGE), "five tries")
        timer_due = tries[4].time + 16
        self.serve(STUDIO_PAGE, harness.page("""
            report('loaded', location.href);
            waitFor('/go').then(() => callOutcome('app_name', {}))
                          .then((outcome) => report('after', outcome));
        """))
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        self.assertEqual(self.wait_report("loaded"), STUDIO_PAGE)
        studio_request = self.server.requests_for(STUDIO_PAGE)[-1]
        self.assertLess(studio_request.time, timer_due - 1, "the network's return brought the studio")

        # With the studio shown, the network goes and comes back: nothing reloads.
        subprocess.run(["ip", "route", "del", "default"], check=True)
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        self.serve(f"{STUDIO}/go", "go")
        self.wait_report("after")  # the program has turned its loop since
        self.assertEqual(len(self.server.report_values("loaded")), 1)
        self.assertEqual(len(self.server.requests_for(STUDIO_PAGE)), len(tries) + 1)
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def test_a_path_that_stays_unavailable_gives_way_to_the_studio_page_and_the_button_tries_now(self):
        # The studio page moves the window to one of its paths that always answers 503; the
        # studio page itself then answers 503 for a while too.
        busy = STUDIO + "/busy-for-good"
        self.serve(busy, "busy", status=503)
        studio = {"down": False, "moved": False}

        def studio_page(request):
            if not studio["moved"]:
                studio["moved"] = True
                studio["down"] = True
                return studio_server.Response(harness.page(f"location.href = {json.dumps(busy)};"))
            if studio["down"]:
                return studio_server.Response("busy", 503)
            return studio_server.Response(STUDIO_CHECK)

        self.server.handle(STUDIO_PAGE, studio_page)
        program = self.launch()
        window = program.wait_window()
        # The failed path is tried once again (after 1 s); the tries after it (2 s, then 4 s,
        # then 8 s) go to the studio page.
        tries = self.wait_until(lambda: len(self.server.requests_for(STUDIO_PAGE)) >= 4 and
                                self.server.requests_for(STUDIO_PAGE), "tries of the studio page")
        self.assertEqual(len(self.server.requests_for(busy)), 2)
        text = self.wait_shown_text(window, "Сервер студии временно недоступен.", RETRY)
        self.assertIn("HTTP 503", text)

        # The button tries at once, long before the timer's next try (8 s after the last).
        timer_due = tries[-1].time + 8
        studio["down"] = False
        window_text.keys(self.display, window, "Tab", "space")
        seen = self.wait_report("studio")
        self.assertEqual(seen["flags"], [True, True])
        self.assertLess(self.server.requests_for(STUDIO_PAGE)[-1].time, timer_due - 2)
        self.assertEqual(len(self.server.requests_for(busy)), 2)
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
