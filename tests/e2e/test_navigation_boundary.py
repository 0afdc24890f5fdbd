"""The page boundary: a navigation of the studio page to another site is stopped before any
request leaves, the studio page going on as if nothing happened; frames navigate inside
themselves; grants follow the address a page was loaded from; frames can neither take over the
window nor flood the browser."""

import json
import threading

import harness
import studio_server
import x11
from harness import OTHER, STUDIO, STUDIO_HTTP, STUDIO_PAGE
from navigation_driver import DRIVER_PAGE, DrivenTestCase

# The other site of the table: https, so that even a connection without a request shows as a
# TLS handshake asking for its name.
AWAY_HOST = "www.other.example"
AWAY = "https://" + AWAY_HOST

# Loads the studio page keeps in flight while it is asked to leave: a slow fetch, a slow image
# and an open WebSocket. Each reports how it ended.
IN_FLIGHT = """
window.arm = function (id) {
  fetch('/slow?id=' + id, {cache: 'no-store'}).then(function (r) { return r.text(); }).then(
      function (text) { report('fetched', {id: id, text: text}); },
      function (e) { report('fetched', {id: id, error: String(e)}); });
  var image = new Image();
  image.onload = function () { report('image', {id: id, loaded: true}); };
  image.onerror = function () { report('image', {id: id, loaded: false}); };
  image.src = '/slow.gif?id=' + id;
  window.keptImage = image;
  var socket = new WebSocket('wss://' + location.host + '/socket');
  socket.onopen = function () { report('socket-open', id); };
  socket.onmessage = function (e) { report('socket-echo', e.data); };
  window.socket = socket;
};
addEventListener('unload', function () { report('unloaded', location.href); });
report('armed', true);
"""

FORM_POST = """
var form = document.createElement('form');
form.method = 'POST';
form.action = %s;
var field = document.createElement('input');
field.name = 'secret';
field.value = 'do-not-send';
form.appendChild(field);
document.body.appendChild(form);
form.submit();
"""

META_REFRESH = """
var meta = document.createElement('meta');
meta.httpEquiv = 'refresh';
meta.content = '0;url=' + %s;
document.head.appendChild(meta);
"""

# A link over the top left corner of the page, where a click lands on it.
PLACE_LINK = """
var link = document.getElementById('placed') || document.createElement('a');
link.id = 'placed';
link.href = %s;
link.textContent = 'click me';
link.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 80px; display: block; ' +
             'background: #ccc; z-index: 10';
document.body.appendChild(link);
report('link-placed', link.href);
"""

GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
       b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")

# A frame of another site, placed where a click lands in it. It reports where it is, and on
# request navigates itself, floods window.open or, once clicked, sets the top window to a blob:
# document of its own origin.
FRAME_PAGE = harness.page("""
report('framed', location.href);
addEventListener('message', function (event) {
  if (event.data === 'navigate') location.href = %(frame2)s;
  if (event.data === 'redirect') location.href = %(hop)s;
  if (event.data === 'flood') {
    for (var i = 0; i < 300; ++i) window.open(%(popup)s + '?' + i);
    report('flooded', true);
  }
});
var onClick = 'blob';
addEventListener('message', function (event) {
  if (/^click-/.test(event.data)) onClick = event.data.slice(6);
  report('click-means', onClick);
});
addEventListener('message', function (event) {
  // New windows that carry no Referer, without a gesture: a timer's, as a flood would be.
  if (event.data !== 'open-without-referrer') return;
  window.open(%(popup)s + '?noreferrer', '_blank', 'noreferrer');
  var a = document.createElement('a');
  a.href = %(popup)s + '?rel';
  a.target = '_blank';
  a.rel = 'noreferrer';
  document.body.appendChild(a);
  a.click();
  var meta = document.createElement('meta');
  meta.name = 'referrer';
  meta.content = 'no-referrer';
  document.head.appendChild(meta);
  window.open(%(popup)s + '?policy');
  report('opened-without-referrer', true);
});
addEventListener('click', function () {
  var page = '<p>taken over</p><script>fetch(%(report)s, {method: "POST", mode: "cors", ' +
             'body: JSON.stringify({name: "took-over", value: location.href})});</scr' + 'ipt>';
  top.location = onClick === 'top' ? %(away)s
               : onClick === 'blank' ? 'about:blank'
               : onClick === 'error' ? %(error)s
               : onClick === 'boot' ? 'quillmarch://localhost/'
               : URL.createObjectURL(new Blob([page], {type: 'text/html'}));
  report('clicked', onClick);
});
""" % {"frame2": json.dumps(f"http://{AWAY_HOST}/frame2"), "hop": json.dumps(OTHER + "/frame-hop"),
       "popup": json.dumps(OTHER + "/popup"), "away": json.dumps(AWAY + "/from-frame"),
       "error": json.dumps(harness.LOCAL_ORIGIN + "/load-error.html?reason=tls&detail="
                           "forged&retry=1&target=" + AWAY + "/from-error-page"),
       "report": json.dumps(json.dumps(STUDIO + studio_server.REPORT_PATH))[1:-1]})

ADD_FRAME = """
var frame = document.createElement('iframe');
frame.src = %s;
frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0';
document.body.appendChild(frame);
""" % json.dumps(OTHER + "/frame")


def acl_refused(command):
    return {"error": f"Command {command} not allowed by ACL"}


class NavigationBoundaryTest(DrivenTestCase):
    def setUp(self):
        super().setUp()
        self._released = {}
        self._lock = threading.Lock()
        self.server.handle(STUDIO + "/slow", lambda r: self._slow(r, b"slow body ", "text/plain"))
        self.server.handle(STUDIO + "/slow.gif", lambda r: self._slow(r, GIF, "image/gif"))
        self.server.handle(STUDIO + "/socket", studio_server.websocket_echo)

    def _release(self, ident: str) -> threading.Event:
        with self._lock:
            return self._released.setdefault(ident, threading.Event())

    def _slow(self, request, body, content_type):
        ident = request.url.rsplit("id=", 1)[-1]
        self._release(ident).wait(harness.TIMEOUT)
        if content_type == "text/plain":
            body += ident.encode()
        return studio_server.Response(body, 200, content_type)

    def arm(self, ident: str) -> None:
        """Starts the in-flight loads of the studio page and waits until all three are under
        way."""
        opened = len(self.reports("socket-open"))
        self.step(f"arm({json.dumps(ident)});")
        for path in ("/slow", "/slow.gif"):
            self.wait_until(lambda: self.server.requests_for(f"{STUDIO}{path}?id={ident}"),
                            f"the page to request {path} of {ident}")
        self.assertEqual(self.wait_reports("socket-open", opened + 1)[-1], ident)

    def assert_loads_went_on(self, ident: str) -> None:
        self._release(ident).set()
        fetched = self.wait_until(
            lambda: [r for r in self.reports("fetched") if r["id"] == ident], "the fetch to end")
        self.assertEqual(fetched, [{"id": ident, "text": f"slow body {ident}"}])
        self.wait_until(lambda: {"id": ident, "loaded": True} in self.reports("image"),
                        "the image to load")
        self.step(f"socket.send({json.dumps('echo ' + ident)});")
        self.wait_until(lambda: "echo " + ident in self.reports("socket-echo"),
                        "the WebSocket to answer")

    def assert_nothing_reached(self, host: str) -> None:
        self.assertEqual(self.server.handshakes_for(host), [])
        self.assertEqual([r.url for r in self.server.requests_to_host(host)], [])

    def test_leaving_the_studio_page_sends_nothing_and_disturbs_nothing(self):
        self.server.redirect(STUDIO + "/away", AWAY + "/redirected")
        self.server.redirect(STUDIO + "/hop", STUDIO + "/hop-again")
        self.server.redirect(STUDIO + "/hop-again", AWAY + "/redirected-twice")
        program = self.launch()
        window = program.wait_window()
        self.wait_report("driver")
        self.step(IN_FLIGHT)
        self.wait_report("armed")

        # name, step, the address the browser gets, whether the page's own loads go on. Once
        # the studio host's first hop of a redirect chain has been let through, the engine
        # has stopped the page's loads as any navigation does; the page itself stays.
        ways = [
            ("a link", f"follow({json.dumps(AWAY + '/link')});", AWAY + "/link", True),
            ("a form POST with a body", FORM_POST % json.dumps(AWAY + "/post"), AWAY + "/post",
             True),
            ("location.href", f"location.href = {json.dumps(AWAY + '/href')};", AWAY + "/href",
             True),
            ("location.replace", f"location.replace({json.dumps(AWAY + '/replace')});",
             AWAY + "/replace", True),
            ("a meta refresh", META_REFRESH % json.dumps(AWAY + "/meta"), AWAY + "/meta", True),
            ("a redirect studio → other", f"location.href = {json.dumps(STUDIO + '/away')};",
             AWAY + "/redirected", False),
            ("a redirect studio → studio → other",
             f"location.href = {json.dumps(STUDIO + '/hop')};", AWAY + "/redirected-twice",
             False),
        ]
        for number, (name, script, sent, loads_go_on) in enumerate(ways):
            with self.subTest(name):
                ident = str(number)
                before = len(self.opened())
                self.arm(ident)
                self.step(script)
                self.assertEqual(self.wait_opened(before + 1)[before:], [[sent]])
                if loads_go_on:
                    self.assert_loads_went_on(ident)
                else:
                    self._release(ident).set()
                self.assertEqual(self.where_is_the_page(), STUDIO_PAGE)
                self.assert_nothing_reached(AWAY_HOST)
                self.assertEqual(self.reports("left"), [])
                self.assertEqual(self.reports("unloaded"), [])
                self.assert_nothing_more_sent_out(before + 1)

        with self.subTest("mailto: and tel: go to the opener; the page stays"):
            for address in ("mailto:someone@other.example?subject=Hi%20there", "tel:+4930123"):
                before = len(self.opened())
                self.arm(address)
                # A real click: the page's own script cannot send these out.
                self.step(PLACE_LINK % json.dumps(address))
                self.wait_until(lambda: address in self.reports("link-placed"), "the link")
                x11.click(self.display, window, 100, 40)
                self.assertEqual(self.wait_opened(before + 1)[before:], [[address]])
                self.assert_loads_went_on(address)
                self.assert_nothing_more_sent_out(before + 1)
            self.assertEqual(self.where_is_the_page(), STUDIO_PAGE)
            self.assertEqual(self.reports("left"), [])

        with self.subTest("the program's own pages are not the page's to open"):
            forged = (harness.LOCAL_ORIGIN + "/load-error.html?reason=tls&detail=forged&retry=1"
                      "&target=" + AWAY + "/from-error-page")
            for address in (forged, harness.LOCAL_ORIGIN + "/"):
                before = len(self.opened())
                self.arm(address)
                self.step(f"location.href = {json.dumps(address)};")
                self.assertEqual(self.where_is_the_page(), STUDIO_PAGE)
                self.assert_loads_went_on(address)
                self.assert_nothing_more_sent_out(before)
            self.assertEqual(self.reports("left"), [])

        with self.subTest("a link without a Referer opens in the browser when the user clicks it"):
            address = AWAY + "/no-referrer-link"
            before = len(self.opened())
            self.step(PLACE_LINK % json.dumps(address) +
                      "link.target = '_blank'; link.rel = 'noopener noreferrer';")
            self.wait_until(lambda: address in self.reports("link-placed"), "the link")
            x11.click(self.display, window, 100, 40)
            self.assertEqual(self.wait_opened(before + 1)[before:], [[address]])
            self.assert_nothing_more_sent_out(before + 1)

        self.assertEqual(program.windows(), [window])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)

    def test_grants_follow_the_address_a_page_was_loaded_from(self):
        # A call that passes the grant fails later, for want of an export; one that does not
        # is refused with the grant's text.
        call = ("callOutcome('open_report_export', {id: 'none', title: 'x'})"
                ".then(function (outcome) { report('outcome', {at: location.pathname, "
                "refused: outcome.error === %s}); });"
                % json.dumps(acl_refused("open_report_export")["error"]))
        # A driven page at /admin/ that first moves itself to /my-studio/ and calls.
        self.serve(STUDIO + "/admin/", DRIVER_PAGE.replace(
            "</body>", "<script>history.pushState(null, '', '/my-studio/'); %s</script></body>"
            % call))
        self.server.redirect(STUDIO + "/to-studio", STUDIO_PAGE + "?via=redirect")
        self.serve(STUDIO + "/second", DRIVER_PAGE)
        program = self.launch()
        window = program.wait_window()
        self.wait_report("driver")

        with self.subTest("going back to another document loads it in the window"):
            for step, lands in ((f"location.href = {json.dumps(STUDIO + '/second')};",
                                 STUDIO + "/second"), ("history.back();", STUDIO_PAGE)):
                drivers = len(self.reports("driver"))
                self.step(step)
                self.wait_reports("driver", drivers + 1)
                self.assertEqual(self.where_is_the_page(), lands)
        with self.subTest("the studio page moved out of it by pushState keeps its grant"):
            self.step("history.pushState(null, '', '/admin/'); " + call)
            self.assertEqual(self.wait_reports("outcome", 1)[-1],
                             {"at": "/admin/", "refused": False})
        with self.subTest("a page moved into it by pushState gets no grant"):
            self.step(f"location.href = {json.dumps(STUDIO + '/admin/')};")
            self.assertEqual(self.wait_reports("outcome", 2)[-1],
                             {"at": "/my-studio/", "refused": True})
        with self.subTest("a redirect to the studio page gives the grant"):
            drivers = len(self.reports("driver"))
            self.step(f"location.href = {json.dumps(STUDIO + '/to-studio')};")
            self.wait_reports("driver", drivers + 1)
            self.step(call)
            self.assertEqual(self.wait_reports("outcome", 3)[-1],
                             {"at": "/my-studio/", "refused": False})
        self.assertEqual(self.opened(), [])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)

    def test_frames_stay_in_their_frame_and_cannot_take_over(self):
        framing = STUDIO_HTTP + "/framing"
        self.serve(framing, DRIVER_PAGE)
        self.serve(OTHER + "/frame", FRAME_PAGE)
        self.serve(f"http://{AWAY_HOST}/frame2", FRAME_PAGE)
        self.server.redirect(OTHER + "/frame-hop", f"http://{AWAY_HOST}/frame3")
        self.serve(f"http://{AWAY_HOST}/frame3", FRAME_PAGE)
        program = self.launch()
        window = program.wait_window()
        self.wait_report("driver")
        drivers = len(self.reports("driver"))
        self.step(f"location.href = {json.dumps(framing)};")
        self.wait_reports("driver", drivers + 1)
        self.step(ADD_FRAME)
        self.assertEqual(self.wait_reports("framed", 1)[-1], OTHER + "/frame")

        for number, (name, message, lands) in enumerate([
                ("a frame's own navigation loads in the frame", "navigate",
                 f"http://{AWAY_HOST}/frame2"),
                ("a frame's redirect loads in the frame", "redirect",
                 f"http://{AWAY_HOST}/frame3")]):
            with self.subTest(name):
                self.step(f"frames[0].postMessage({json.dumps(message)}, '*');")
                self.assertEqual(self.wait_reports("framed", number + 2)[-1], lands)
                self.assertEqual(self.where_is_the_page(), framing)
                self.assert_nothing_more_sent_out(number)

        with self.subTest("a frame's window.open flood reaches nothing"):
            calls = len(self.opened())
            self.step("frames[0].postMessage('flood', '*');")
            self.wait_report("flooded")
            self.assert_nothing_more_sent_out(calls)

        with self.subTest("a frame cannot set the window to a blob: document of its own"):
            self.step("frames[0].location.href = %s;" % json.dumps(OTHER + "/frame"))
            self.assertEqual(self.wait_reports("framed", 4)[-1], OTHER + "/frame")
            calls = len(self.opened())
            x11.click(self.display, window, 200, 150)
            self.assertEqual(self.wait_reports("clicked", 1)[-1], "blob")
            self.assertEqual(self.where_is_the_page(), framing)
            self.assert_nothing_more_sent_out(calls)
            self.assertEqual(self.reports("took-over"), [])

        with self.subTest("a frame's new windows without a Referer and without a click: none"):
            calls = len(self.opened())
            self.step("frames[0].postMessage('open-without-referrer', '*');")
            self.wait_report("opened-without-referrer")
            self.assert_nothing_more_sent_out(calls)

        self.step("window.marker = Math.random(); report('marker', window.marker);")
        marker = self.wait_reports("marker", 1)[-1]
        for number, (name, means) in enumerate([
                ("a frame cannot send the window to the error page with words of its own", "error"),
                ("a frame cannot send the window to the boot page", "boot")]):
            with self.subTest(name):
                self.step(f"frames[0].postMessage('click-{means}', '*');")
                self.wait_until(lambda: means in self.reports("click-means"), "the frame to listen")
                calls = len(self.opened())
                x11.click(self.display, window, 200, 150)
                self.assertEqual(self.wait_reports("clicked", 2 + number)[-1], means)
                # The same document, not a new one: its marker is still there.
                self.step("report('marker-now', window.marker || null);")
                self.assertEqual(self.wait_reports("marker-now", number + 1)[-1], marker)
                self.assertEqual(self.where_is_the_page(), framing)
                self.assert_nothing_more_sent_out(calls)

        with self.subTest("a frame setting the window to another site: it opens in the browser"):
            self.step("frames[0].postMessage('click-top', '*');")
            self.wait_until(lambda: "top" in self.reports("click-means"), "the frame to listen")
            calls = len(self.opened())
            x11.click(self.display, window, 200, 150)
            self.assertEqual(self.wait_reports("clicked", 4)[-1], "top")
            self.assertEqual(self.wait_opened(calls + 1)[calls:], [[AWAY + "/from-frame"]])
            self.assertEqual(self.where_is_the_page(), framing)
            # The frames above loaded their pages over http from the same host name.
            self.assertEqual(self.server.handshakes_for(AWAY_HOST), [])
            self.assertEqual(self.server.requests_for(AWAY + "/from-frame"), [])
            self.assert_nothing_more_sent_out(calls + 1)

        with self.subTest("a frame cannot leave the window blank"):
            # WebKit commits a frame's about:blank for the top document before anything can be
            # asked; the page the window had comes straight back.
            self.step("frames[0].postMessage('click-blank', '*');")
            self.wait_until(lambda: "blank" in self.reports("click-means"), "the frame to listen")
            drivers = len(self.reports("driver"))
            calls = len(self.opened())
            x11.click(self.display, window, 200, 150)
            self.assertEqual(self.wait_reports("clicked", 5)[-1], "blank")
            self.assertEqual(self.wait_reports("driver", drivers + 1)[-1], framing)
            self.assertEqual(self.where_is_the_page(), framing)
            self.assert_nothing_more_sent_out(calls)

        self.assertEqual(program.windows(), [window])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)

    def test_new_windows_without_a_gesture_reach_the_browser_once_in_two_seconds(self):
        program = self.launch()
        window = program.wait_window()
        self.wait_report("driver")
        self.step("var start = performance.now(); "
                  "for (var i = 0; i < 30; ++i) window.open(%s + '?' + i); "
                  "report('took', performance.now() - start);" % json.dumps(AWAY + "/popup"))
        took_ms = self.wait_report("took")
        sentinel = [OTHER + "/sentinel"]
        self.step(f"follow({json.dumps(sentinel[0])});")
        calls = self.wait_until(lambda: sentinel in self.opened() and self.opened(), "the sentinel")
        popups = [c for c in calls if c != sentinel]
        self.assertEqual(popups[:1], [[AWAY + "/popup?0"]])
        self.assertLessEqual(len(popups), 1 + int(took_ms // 2000), popups)
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)


if __name__ == "__main__":
    harness.main()
