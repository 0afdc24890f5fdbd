"""A studio page that a navigation test drives step by step.

The page asks the studio stand-in for its next step every tenth of a second and runs it; the
test queues steps and watches what follows: reports, xdg-open calls, windows. A page that is
left reports "left" as it goes.
"""

import collections
import json
import threading

import harness
import studio_server
from harness import OTHER, STUDIO, STUDIO_PAGE

NEXT_STEP = STUDIO + "/__next-step"

DRIVER_PAGE = harness.page("""
addEventListener('pagehide', function () { report('left', location.href); });
window.follow = function (href, target) {
  var a = document.createElement('a');
  a.href = href;
  if (target) a.target = target;
  a.textContent = href;
  document.body.appendChild(a);
  a.click();
};
report('driver', location.href);
(function poll() {
  fetch(%s, {cache: 'no-store'}).then(function (r) {
    if (r.status === 200) return r.text().then(function (code) { (new Function(code))(); });
  }).catch(function () {}).then(function () { setTimeout(poll, 100); });
})();
""" % json.dumps(NEXT_STEP), title="driven studio page")


class DrivenTestCase(harness.TestCase):
    """Serves the driven page on the studio page address; steps are queued with step()."""

    def setUp(self):
        super().setUp()
        self._steps = collections.deque()
        self._steps_lock = threading.Lock()
        self._sentinels = 0
        self.serve(STUDIO_PAGE, DRIVER_PAGE)
        self.server.handle(NEXT_STEP, self._next_step)

    def _next_step(self, request):
        with self._steps_lock:
            # Pages of other origins of the studio host may be driven too.
            cors = {"Access-Control-Allow-Origin": "*"}
            if self._steps:
                return studio_server.Response(self._steps.popleft(), 200, "text/javascript", cors)
        return studio_server.Response(b"", 204, headers=cors)

    def step(self, script: str) -> None:
        """Runs the script in the driven page once it next asks."""
        with self._steps_lock:
            self._steps.append(script)

    def reports(self, name: str) -> list:
        return self.server.report_values(name)

    def where_is_the_page(self) -> str:
        """The address of the driven page, as it reports it now."""
        count = len(self.reports("here"))
        self.step("report('here', location.href);")
        return self.wait_reports("here", count + 1)[-1]

    def assert_sent_out(self, script: str, address: str) -> None:
        """The step sends exactly this address to xdg-open, and the window stays on the studio
        page."""
        before = len(self.opened())
        self.step(script)
        self.assertEqual(self.wait_opened(before + 1)[before:], [[address]])
        self.assertEqual(self.where_is_the_page(), STUDIO_PAGE)
        self.assert_nothing_more_sent_out(before + 1)

    def assert_nothing_more_sent_out(self, expected_calls: int) -> None:
        """xdg-open has had exactly expected_calls calls: a last address sent out through a
        link comes next, after anything a step before it may have started."""
        self._sentinels += 1
        sentinel = f"{OTHER}/sentinel-{self._sentinels}"
        self.step(f"follow({json.dumps(sentinel)});")
        calls = self.wait_opened(expected_calls + 1)
        self.assertEqual(calls[expected_calls:], [[sentinel]])
        self.assertEqual(len(calls), expected_calls + 1, calls)
