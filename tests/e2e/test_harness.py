"""The test world itself, checked with WebKitGTK's own MiniBrowser in place of the program, so
that a failure here points at the machine or the harness and not at the program."""

import json
import os
import socket
import ssl
import subprocess
import sys
import urllib.request

import harness
from harness import OTHER, STUDIO, STUDIO_8443, STUDIO_HOST, STUDIO_HTTP, STUDIO_PAGE

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def fetch(url, data=None, method=None, headers=None):
    context = ssl.create_default_context(cafile=harness.CONFIG.cert)
    request = urllib.request.Request(url, data=data, method=method, headers=headers or {})
    with urllib.request.urlopen(request, context=context, timeout=30) as response:
        return response.status, dict(response.headers), response.read()


class WorldTest(harness.TestCase):
    def test_host_names_resolve_to_loopback_only_here(self):
        for name in harness.HOST_NAMES:
            with self.subTest(name=name):
                addresses = {a[4][0] for a in socket.getaddrinfo(name, 443, socket.AF_INET)}
                self.assertEqual(addresses, {"127.0.0.1"})
        self.assertEqual(os.getpid(), 1)
        links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True).stdout
        self.assertEqual([line.split(":")[1].strip() for line in links.splitlines()], ["lo"])

    def test_stand_in_answers_on_every_origin(self):
        cases = [(STUDIO_PAGE, "studio"), (STUDIO_8443 + "/my-studio/", "8443"),
                 (STUDIO_HTTP + "/my-studio/", "http"), (OTHER + "/", "other")]
        for url, body in cases:
            self.serve(url, body)
        for url, body in cases:
            with self.subTest(url=url):
                status, _, got = fetch(url + "?q=1")
                self.assertEqual((status, got), (200, body.encode()))
        with self.assertRaises(urllib.error.HTTPError) as missing:
            fetch(STUDIO + "/nothing-here")
        self.assertEqual(missing.exception.code, 404)
        self.assertEqual(len(self.server.requests_for(STUDIO_PAGE)), 1)

    def test_reports_arrive_from_any_origin(self):
        body = json.dumps({"name": "hello", "value": {"n": 1}, "page": "x"}).encode()
        status, headers, _ = fetch(STUDIO + "/__report", body, "POST",
                                   {"Origin": "http://other.example"})
        self.assertEqual((status, headers["Access-Control-Allow-Origin"]), (204, "*"))
        status, headers, _ = fetch(STUDIO + "/__report", method="OPTIONS")
        self.assertEqual(status, 204)
        self.assertEqual(self.wait_report("hello"), {"n": 1})
        self.assertEqual(self.server.reports[0].origin, "http://other.example")

    def test_xdg_open_stand_in_records_each_call(self):
        env = self.environment()
        for argv in (["https://a.example/?x=1 2"], ["/tmp/a folder", "extra"]):
            subprocess.run(["xdg-open", *argv], env=env, check=True)
        self.assertEqual(self.opened(), [["https://a.example/?x=1 2"], ["/tmp/a folder", "extra"]])
        env = self.environment("fail")
        self.assertEqual(subprocess.run(["xdg-open", "u"], env=env).returncode, 1)

    def test_tmp_is_private_to_the_run_and_the_checkout_is_still_there(self):
        with open("/proc/self/mountinfo", encoding="utf-8") as f:
            mounts = [line.split() for line in f]
        tmp = [m for m in mounts if m[4] == "/tmp"]
        self.assertEqual(tmp[-1][tmp[-1].index("-") + 1], "tmpfs")
        for path in (harness.CONFIG.program, harness.CONFIG.cert, harness.REPO):
            self.assertTrue(os.path.exists(path), path)
        # Only the run's own entries: the display's, the run's folders, this test's folder and
        # what holds the checkout or the build folder when they live in the machine's /tmp.
        kept = {os.path.relpath(p, "/tmp").split("/")[0]
                for p in (harness.CONFIG.build_dir, harness.REPO)
                if os.path.realpath(p).startswith("/tmp/")}
        own = {".X11-unix", os.path.basename(self.workdir)} | kept
        self.assertEqual([n for n in os.listdir("/tmp") if n not in own
                          and not n.startswith((".X", "e2e-run-", "e2e-net-"))], [])

    def test_a_sanitizer_report_in_a_launch_fails_the_test(self):
        reports = {"clean": "", "address": "==7==ERROR: AddressSanitizer: heap-use-after-free\n",
                   "leak": "==7==ERROR: LeakSanitizer: detected memory leaks\n",
                   "fatal": "==7==LeakSanitizer has encountered a fatal error.\n",
                   "undefined": "a.cpp:1:2: runtime error: signed integer overflow\n"}
        for name, text in reports.items():
            with self.subTest(name):
                self.programs.clear()
                # The system's Python: the user the program runs as may run it.
                writer = self.launch("-c", f"import sys; sys.stderr.write({text!r})",
                                     program="/usr/bin/python3")
                self.assertEqual(writer.wait_exit(), 0)
                self.assertEqual(len(self.sanitizer_reports()), 0 if name == "clean" else 1)
        self.programs.clear()
        env = self.environment()
        self.assertIn("halt_on_error=1", env["ASAN_OPTIONS"])

    def test_web_view_loads_the_studio_page_in_a_window(self):
        self.serve(STUDIO_PAGE, harness.page(
            "afterPaint().then(() =>"
            "  report('loaded', {host: location.host, secure: isSecureContext}));",
            body="<h1 style='font-size:80px'>Studio stand-in</h1>"))
        browser = self.launch("--ignore-tls-errors", STUDIO_PAGE, program=MINIBROWSER)
        self.assertEqual(self.wait_report("loaded"), {"host": STUDIO_HOST, "secure": True})
        window = browser.wait_window()
        path = self.screenshot("minibrowser")
        self.assertGreater(os.path.getsize(path), 10_000)
        self.request_close(window)
        self.assertEqual(browser.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
