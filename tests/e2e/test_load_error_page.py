"""When the studio cannot be shown, the window shows the program's error page, which says why
and brings the studio back by itself once it answers, as a first load."""

import json
import os
import subprocess

import harness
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
                "Сертификат сервера студии не прошёл проверку: соединение небезопасно, "
                "поэтому студия не открыта.", "TLS certificate rejected: issuer not trusted",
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


if __name__ == "__main__":
    harness.main()
