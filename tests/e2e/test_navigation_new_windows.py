"""Requests for new windows never open one; web addresses go to the default browser. Frames
are no windows: another site loads in its frame."""

import json
import time

import harness
from harness import OTHER, STUDIO_HTTP, STUDIO_PAGE

# Another site over https: a request from the https studio page carries its origin as Referer
# there (an http target gets none, and such a request without a click counts as a frame's).
AWAY = "https://www.other.example"
from navigation_driver import DrivenTestCase

# A page of the studio host that frames another site and goes back to the studio page once the
# frame has loaded. It is served over http: an https page may not frame an http site, and the
# only other site the stand-in serves is http.
FRAMING_PAGE = harness.page("""
addEventListener('message', function (event) {
  report('framing', {href: location.href, from: event.origin}).then(function () {
    location.href = %(home)s;
  });
});
var frame = document.createElement('iframe');
frame.src = %(frame)s;
document.body.appendChild(frame);
""" % {"home": json.dumps(STUDIO_PAGE), "frame": json.dumps(OTHER + "/frame")})

FRAME_PAGE = harness.page(
    "report('framed', location.href).then(function () { parent.postMessage('loaded', '*'); });")


class NewWindowTest(DrivenTestCase):
    def after_quiet_time(self) -> None:
        """Requests without the user's gesture reach the browser at most once in two seconds:
        waits until the last one (seen done at self.last_request) is that old."""
        last = self.last_request
        self.wait_until(lambda: time.monotonic() - last >= 2.0, "the new-window quiet time")

    def test_no_request_opens_a_window(self):
        self.last_request = 0.0
        self.serve(STUDIO_HTTP + "/framing", FRAMING_PAGE)
        self.serve(OTHER + "/frame", FRAME_PAGE)
        program = self.launch()
        window = program.wait_window()
        self.wait_report("driver")

        with self.subTest("window.open on the studio host"):
            self.after_quiet_time()
            popup = STUDIO_PAGE + "?popup=1"
            self.assert_sent_out(
                "report('opened', window.open(%s) === null);" % json.dumps(popup), popup)
            self.assertEqual(self.wait_report("opened"), True)
            self.assertEqual(self.server.requests_for(popup), [])
            self.last_request = time.monotonic()
        with self.subTest("a link aimed at a new window"):
            self.after_quiet_time()
            self.assert_sent_out(f"follow({json.dumps(AWAY + '/blank')}, '_blank');",
                                 AWAY + "/blank")
            self.last_request = time.monotonic()
        with self.subTest("a script's request without a Referer: dropped"):
            self.after_quiet_time()
            calls = len(self.opened())
            self.step(f"window.open({json.dumps(OTHER + '/http-target')});"
                      f"window.open({json.dumps(AWAY + '/no-referrer')}, '_blank', 'noreferrer');")
            self.assert_nothing_more_sent_out(calls)
            self.assertEqual(self.server.requests_for(OTHER + "/http-target"), [])
        with self.subTest("window.open of about:blank"):
            self.after_quiet_time()
            calls = len(self.opened())
            self.step("window.open('about:blank');")
            self.assert_nothing_more_sent_out(calls)
        self.assertEqual(program.windows(), [window])

        with self.subTest("a frame of another site"):
            calls = len(self.opened())
            drivers = len(self.reports("driver"))
            self.step(f"follow({json.dumps(STUDIO_HTTP + '/framing')});")
            self.assertEqual(self.wait_report("framed"), OTHER + "/frame")
            self.assertEqual(self.wait_report("framing"),
                             {"href": STUDIO_HTTP + "/framing", "from": OTHER})
            self.wait_reports("driver", drivers + 1)
            self.assert_nothing_more_sent_out(calls)

        self.assertEqual(program.windows(), [window])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)


if __name__ == "__main__":
    harness.main()
