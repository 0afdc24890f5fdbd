"""The test world itself, checked with WebKitGTK's own MiniBrowser in place of the program, so
that a failure here points at the machine or the harness and not at the program."""

import json
import os
import socket
import ssl
import subprocess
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
