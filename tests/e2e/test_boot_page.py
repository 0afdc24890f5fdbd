"""The boot page in the real web view, at the program's local origin: its starting state, the
failure state that studioFailed() switches it to, every path of the local origin showing it,
its files as served, reduced motion, and what local content may call.

A probe page of the local origin frames the boot page same-origin, filling the window, and
reads it from outside, so that the boot page itself runs exactly as shipped."""

import json
import os
import subprocess

import harness
from harness import STUDIO, STUDIO_PAGE

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BOOT_PAGE = os.path.join(_REPO, "loading")

STARTING = "Открываю офис…"
FAILED = "Не удалось запустить студию"
NO_OUTPUT = "Сервер завершился без сообщений."
MUTED = "rgb(122, 115, 128)"
DANGER = "rgb(192, 57, 43)"

# Defines frame(path) and state(frame) in the probe.
FRAME_JS = r"""
window.frame = function (path, hidden) {
  return new Promise(function (resolve, reject) {
    var f = document.createElement('iframe');
    f.style.cssText = hidden ? 'width:0;height:0;border:0'
                             : 'position:fixed;left:0;top:0;width:100%;height:100%;border:0';
    f.onload = function () { resolve(f); };
    f.onerror = reject;
    f.src = path;
    document.body.appendChild(f);
  });
};
// What the user sees of the boot page in a frame.
window.state = function (f) {
  var w = f.contentWindow, d = w.document;
  var style = function (e) { return w.getComputedStyle(e); };
  var status = d.getElementById('status'), log = d.getElementById('log');
  var logo = d.querySelector('.boot__logo');
  return {
    path: w.location.pathname, title: d.title, mainClass: d.querySelector('main').className,
    logo: logo.textContent, logoHidden: logo.getAttribute('aria-hidden'),
    heading: d.querySelector('h1').textContent,
    status: status.textContent, statusColor: style(status).color,
    statusWeight: style(status).fontWeight,
    logHidden: log.hidden, logShown: style(log).display !== 'none',
    log: log.textContent, logElements: log.children.length,
    animation: [style(logo).animationName, style(logo).animationDuration,
                style(logo).animationIterationCount, style(logo).animationTimingFunction],
    reduceMotion: w.matchMedia('(prefers-reduced-motion: reduce)').matches,
    studioFailed: typeof w.studioFailed + '/' + (w.studioFailed ? w.studioFailed.length : -1),
  };
};
// Resolves once the test has served this address (it signals so after a screenshot).
window.waitForSignal = function (url) {
  return new Promise(function (resolve) {
    (function poll() {
      fetch(url, {cache: 'no-store'}).then(function (r) { return r.ok; }, function () { return false; })
        .then(function (ok) { ok ? resolve() : setTimeout(poll, 100); });
    })();
  });
};
"""


class BootPageTest(harness.TestCase):
    def open_probe(self, script):
        probe = self.local_probe(FRAME_JS + script)
        self.serve(STUDIO_PAGE, harness.page(f"location.href = {json.dumps(probe)};"))
        return self.launch()

    def signal(self, name):
        self.serve(f"{STUDIO}/__boot/{name}", "go", content_type="text/plain",
                   headers={"Access-Control-Allow-Origin": "*"})

    def test_starting_then_failed_as_the_user_sees_it(self):
        long_output = ("npm ERR! <b>x</b> & y\n    indented   by spaces\n"
                       + "a long line of server output that wraps inside the block " * 12 + "\n"
                       + "\n".join(f"line {i}" for i in range(1, 81)))
        program = self.open_probe(r"""
(async function () {
  var f = await frame('/');
  await afterPaint();
  report('starting', state(f));
  await waitForSignal(%(go)s);

  var w = f.contentWindow, calls = {};
  var cases = [['none', []], ['empty', ['']], ['null', [null]], ['undefined', [undefined]],
               ['markup', ['<b>x</b> & y']], ['second', ['второй вывод\n  с отступом']]];
  for (var i = 0; i < cases.length; i++) {
    var returned = w.studioFailed.apply(null, cases[i][1]);
    calls[cases[i][0]] = Object.assign(state(f), {returned: String(returned)});
  }
  report('calls', calls);

  w.studioFailed(%(long)s);
  await afterPaint();
  var log = w.document.getElementById('log');
  report('failed', Object.assign(state(f), {
    logHeight: log.getBoundingClientRect().height, windowHeight: w.innerHeight,
    logScrolls: log.scrollHeight > log.clientHeight, logWraps: log.scrollWidth <= log.clientWidth,
    whiteSpace: w.getComputedStyle(log).whiteSpace}));
})();
""" % {"go": json.dumps(f"{STUDIO}/__boot/go"), "long": json.dumps(long_output)})
        window = program.wait_window()

        starting = self.wait_report("starting")
        # The probe alone is white all over; the starting page has no pure white at all.
        self.screenshot_when("boot-starting", lambda white: white < 2_000)
        self.assertEqual(starting, {
            "path": "/", "title": "Quillmarch Studio", "mainClass": "boot",
            "logo": "\U0001F3E2", "logoHidden": "true", "heading": "Quillmarch Studio",
            "status": STARTING, "statusColor": MUTED, "statusWeight": "400",
            "logHidden": True, "logShown": False, "log": "", "logElements": 0,
            "animation": ["bob", "1.6s", "infinite", "ease-in-out"], "reduceMotion": False,
            "studioFailed": "function/1",
        })
        self.signal("go")

        calls = self.wait_report("calls")
        for name, expected_log in [("none", NO_OUTPUT), ("empty", NO_OUTPUT), ("null", NO_OUTPUT),
                                   ("undefined", NO_OUTPUT), ("markup", "<b>x</b> & y"),
                                   ("second", "второй вывод\n  с отступом")]:
            with self.subTest(call=name):
                seen = calls[name]
                self.assertEqual(seen["log"], expected_log)
                self.assertEqual(seen["logElements"], 0)  # markup is shown, never parsed
                self.assertEqual(seen["returned"], "undefined")
                self.assertEqual(seen["mainClass"], "boot boot--failed")  # the class, once
                self.assertEqual((seen["status"], seen["statusColor"], seen["statusWeight"]),
                                 (FAILED, DANGER, "600"))
                self.assertEqual((seen["logHidden"], seen["logShown"]), (False, True))
                self.assertEqual(seen["title"], "Quillmarch Studio")

        failed = self.wait_report("failed")
        # The log block is the one large white area.
        self.screenshot_when("boot-failed", lambda white: white > 50_000)
        self.assertEqual(failed["log"], long_output)
        self.assertEqual(failed["animation"][0], "bob")  # the logo still bobs
        self.assertEqual(failed["whiteSpace"], "pre-wrap")
        self.assertTrue(failed["logScrolls"], "a long output scrolls inside its block")
        self.assertTrue(failed["logWraps"], "long lines wrap")
        self.assertLessEqual(failed["logHeight"], 0.4 * failed["windowHeight"] + 0.5)

        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def test_every_path_shows_the_page_and_files_come_as_packed(self):
        program = self.open_probe(r"""
(async function () {
  var paths = ['/', '/index.html', '/nothing/here', '/loading.css/', '/LOADING.JS',
               '/?query=1#fragment', '/nothing/here?x=1'];
  var pages = {};
  for (var i = 0; i < paths.length; i++) {
    var f = await frame(paths[i], true);
    var s = state(f);
    pages[paths[i]] = {title: s.title, status: s.status, studioFailed: s.studioFailed};
    f.remove();
  }
  report('pages', pages);

  var files = {};
  var names = ['/index.html', '/loading.css', '/loading.js'];
  for (var j = 0; j < names.length; j++) {
    var r = await fetch(names[j]);
    var shown = await frame(names[j], true);  // the type the web view took the file for
    files[names[j]] = {status: r.status, headers: Array.from(r.headers.keys()),
                       type: shown.contentDocument.contentType, body: await r.text()};
    shown.remove();
  }
  report('files', files);

  report('commands', {
    builtin: await callOutcome('app_name', {}),
    export: await callOutcome('begin_report_export', {id: 'ab12', title: 'Отчёт'}),
  });
})();
""")
        window = program.wait_window()

        # Every path shows the page. Its references are relative, so below the root folder
        # ("/nothing/here") they name no file either and come back as the page itself: the
        # texts show, unstyled and without studioFailed, as a browser shows such a page.
        pages = self.wait_report("pages")
        for path, seen in pages.items():
            with self.subTest(path=path):
                self.assertEqual((seen["title"], seen["status"]), ("Quillmarch Studio", STARTING))
                if path.rfind("/") == 0:
                    self.assertEqual(seen["studioFailed"], "function/1")

        files = self.wait_report("files")
        for name, content_type in [("index.html", "text/html"), ("loading.css", "text/css"),
                                   ("loading.js", "text/javascript")]:
            with self.subTest(file=name):
                with open(os.path.join(BOOT_PAGE, name), encoding="utf-8", newline="") as f:
                    source = f.read()
                seen = files["/" + name]
                self.assertEqual(seen["status"], 200)
                self.assertEqual(seen["type"], content_type)
                self.assertNotIn("content-security-policy", seen["headers"])
                self.assertEqual(seen["body"], source)

        commands = self.wait_report("commands")
        self.assertEqual(commands["builtin"], {"ok": "Quillmarch Studio"})
        self.assertEqual(commands["export"],
                         {"error": "Command begin_report_export not allowed by ACL"})
        self.assertEqual(os.listdir(self.desktop), [])

        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def test_with_reduced_motion_the_logo_stands_still_in_both_states(self):
        settings = os.path.join(self.home, ".config", "gtk-3.0")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=false\n")
        program = self.open_probe(r"""
(async function () {
  var f = await frame('/');
  var starting = state(f);
  f.contentWindow.studioFailed('output');
  report('motion', {starting: starting, failed: state(f)});
})();
""")
        window = program.wait_window()
        motion = self.wait_report("motion")
        for name in ("starting", "failed"):
            with self.subTest(state=name):
                self.assertTrue(motion[name]["reduceMotion"])
                self.assertEqual(motion[name]["animation"][0], "none")
        self.assertEqual(motion["failed"]["status"], FAILED)
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def screenshot_when(self, name, white_pixels_show):
        """Takes screenshots until the count of pure white pixels shows the state the page has
        reported (a frame may reach the screen a moment after the page painted it), and keeps
        the last in the artifacts folder whether the test passes or fails."""
        def taken():
            path = self.screenshot(name)
            count = subprocess.run(
                ["convert", path, "-fill", "black", "+opaque", "white",
                 "-format", "%[fx:round(mean*w*h)]", "info:"],
                capture_output=True, text=True, check=True).stdout
            return white_pixels_show(int(count)) and path
        path = self.wait_until(taken, f"the screen to show {name}", interval=0.2)
        print(f"\nscreenshot: {path}")
        return path


if __name__ == "__main__":
    harness.main()
