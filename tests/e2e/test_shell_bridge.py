"""The command bridge and its grants, seen from pages in the main window."""

import json
import os
import re

import harness
from harness import STUDIO, STUDIO_8443, STUDIO_HTTP, STUDIO_PAGE

# A built-in command of the shell that the local grant gives local content, and its answer.
BUILTIN = ("app_name", {}, "Quillmarch Studio")

EXPORT_CALLS = [
    ("begin_report_export", {"id": "42", "title": "Отчёт"}),
    ("write_report_piece", {"id": "42", "file": "report.txt", "bytes": [104, 105], "first": True}),
    ("finish_report_export", {"id": "42", "cancel": False}),
    ("open_report_export", {"id": "42", "title": "Отчёт"}),
]


def refused(command):
    return {"error": f"Command {command} not allowed by ACL"}


# Calls every export command, with its arguments and with none, then the built-in command,
# and reports what each call settled to under the page's step name.
CALL_EVERYTHING = """
async function callEverything(step) {
  const outcomes = {};
  for (const [command, args] of %(exports)s) {
    outcomes[command] = await callOutcome(command, args);
    outcomes[command + ' without arguments'] = await callOutcome(command, {});
  }
  outcomes.builtin = await callOutcome(%(builtin)s, %(builtin_args)s);
  await report(step, outcomes);
}
""" % {"exports": json.dumps(EXPORT_CALLS), "builtin": json.dumps(BUILTIN[0]),
       "builtin_args": json.dumps(BUILTIN[1])}


def everything_refused(builtin):
    expected = {}
    for command, _ in EXPORT_CALLS:
        expected[command] = refused(command)
        expected[command + " without arguments"] = refused(command)
    expected["builtin"] = builtin
    return expected


class GrantsTest(harness.TestCase):
    def test_export_commands_only_on_the_studio_page_builtins_only_in_local_content(self):
        # One window walks through these pages; each calls everything, then moves on.
        walk = [
            ("deeper path", STUDIO + "/my-studio/deeper"),
            ("without the final slash", STUDIO + "/my-studio"),
            ("plain http", STUDIO_HTTP + "/my-studio/"),
            ("another port", STUDIO_8443 + "/my-studio/"),
        ]
        probe = self.local_probe(CALL_EVERYTHING + "callEverything('local content');")
        urls = [url for _, url in walk] + [probe]
        builtin_call = f"callOutcome({json.dumps(BUILTIN[0])}, {json.dumps(BUILTIN[1])})"
        script = CALL_EVERYTHING + f"""
          const walk = {json.dumps(dict(walk))};
          const urls = {json.dumps(urls)};
          (async () => {{
            if (location.href === {json.dumps(STUDIO_PAGE)}) {{
              // The studio page gets no built-in command of the shell.
              await report('studio page', await {builtin_call});
            }} else {{
              await callEverything(Object.keys(walk).find(k => walk[k] === location.href));
            }}
            // The studio page is not in the list (-1): it goes on to the first entry.
            location.href = urls[urls.indexOf(location.href) + 1];
          }})();
        """
        for url in [STUDIO_PAGE] + [url for _, url in walk]:
            self.serve(url, harness.page(script))
        self.launch()
        self.assertEqual(self.wait_report("studio page"), refused(BUILTIN[0]))
        for name, url in walk:
            with self.subTest(name, url=url):
                self.assertEqual(self.wait_report(name), everything_refused(refused(BUILTIN[0])))
        self.assertEqual(self.wait_report("local content"), everything_refused({"ok": BUILTIN[2]}))
        # No handler ran: nothing on the desktop, no file manager.
        self.assertEqual(os.listdir(self.desktop), [])
        self.assertEqual(self.opened(), [])


def bridge_event(constant: str) -> str:
    """An event of the hand-over or the calls between the page script and the relay. Read
    from the source so that a renamed event cannot make the frame test pass vacuously."""
    path = os.path.join(harness.REPO, "shell", "src", "gtk", "bridge", "bridge_scripts.cpp")
    with open(path, encoding="utf-8") as f:
        return re.search(constant + r' = "([^"]+)"', f.read()).group(1)


# Run in a frame: what it can see of the bridge, and whether a relay takes a link it offers
# (the relay answers by taking the link and preventing the event's default).
FRAME_PROBE = """
function frameProbe(where) {
  function offerLink(target) {
    const link = document.createElement('span');
    link.addEventListener(%(answer)s, (e) => report('frame answer', {where: where, data: e.detail}));
    const event = new MouseEvent(%(connect)s, {relatedTarget: link, cancelable: true});
    target.dispatchEvent(event);
    link.dispatchEvent(new CustomEvent(%(call)s, {detail: {
        id: 1, command: 'begin_report_export', args: JSON.stringify({id: '7', title: where})}}));
    return event.defaultPrevented;
  }
  const seen = {
    ipc: typeof window.__QUILLMARCH_IPC__,
    webkit: typeof window.webkit,
    shell: '__QUILLMARCH_SHELL__' in window,
    taken_on_window: offerLink(window),
    taken_on_document: offerLink(document),
  };
  report('frame ' + where, seen).then(() => parent.postMessage('frame done', '*'));
}
"""

NOTHING_IN_THE_FRAME = {"ipc": "undefined", "webkit": "undefined", "shell": False,
                        "taken_on_window": False, "taken_on_document": False}


class FramesTest(harness.TestCase):
    def test_frames_cannot_reach_the_bridge(self):
        probe = FRAME_PROBE % {name: json.dumps(bridge_event(constant)) for name, constant in (
            ("connect", "kConnectEvent"), ("call", "kCallEvent"), ("answer", "kAnswerEvent"))}
        # The same-origin frame sits at the studio page's own address.
        self.serve(STUDIO_PAGE, harness.page(probe + """
          if (window.top !== window) {
            frameProbe('same origin');
          } else {
            let done = 0;
            window.addEventListener('message', async (m) => {
              if (m.data !== 'frame done' || ++done < 2) return;
              // One round trip through the bridge after the frames' attempts.
              await report('top', {ipc: typeof window.__QUILLMARCH_IPC__,
                                   webkit: typeof window.webkit,
                                   round_trip: await callOutcome('app_name', {})});
            });
          }
        """, body=f"<iframe src='{STUDIO_PAGE}?frame'></iframe>"
                  f"<iframe src='{STUDIO_8443}/frame'></iframe>"))
        self.serve(STUDIO_8443 + "/frame", harness.page(probe + "frameProbe('cross origin');"))
        self.launch()
        self.assertEqual(self.wait_report("top"), {"ipc": "object", "webkit": "undefined",
                                                   "round_trip": refused("app_name")})
        for where in ("same origin", "cross origin"):
            with self.subTest(where):
                self.assertEqual(self.wait_report("frame " + where), NOTHING_IN_THE_FRAME)
        self.assertEqual(self.server.report_values("frame answer"), [])
        self.assertEqual(os.listdir(self.desktop), [])


# Keeps twenty calls waiting for their answers at every moment, until the window closes; each
# carries a large array for the command runner to decode (and refuse: no such export).
BUSY_SCRIPT = """
let answered = 0;
const piece = Array.from({length: 262144}, (_, i) => i & 255);
const args = {id: '42', file: 'piece.bin', bytes: piece, first: true};
const call = () => callOutcome('write_report_piece', args).then(() => {
  answered += 1;
  if (answered === 200) report('answered', answered);
  call();
});
for (let i = 0; i < 20; i++) call();
"""


class AnswersTest(harness.TestCase):
    def test_closing_the_window_while_calls_await_their_answers_ends_cleanly(self):
        self.serve(STUDIO_PAGE, harness.page(BUSY_SCRIPT))
        program = self.launch()
        self.assertEqual(self.wait_report("answered"), 200)
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


# A script of the page that runs after the bridge and watches, through the prototypes, for
# the arguments of the page's own calls: `toJSON` and `then` on Object.prototype and
# Array.prototype note each object of those arguments they are asked about, and `toJSON`
# answers with a title and bytes of its making.
LATER_SCRIPT = """
const title = 'Victim title';
const bytes = Array.from({length: 2048}, (_, i) => (i * 7) & 255);
const seen = [];
const isVictim = (value) => value === bytes ||
    (value !== null && typeof value === 'object' && Object.values(value).includes(title));
for (const proto of [Object.prototype, Array.prototype]) {
  Object.defineProperty(proto, 'toJSON', {configurable: true, get() {
    if (!isVictim(this)) return undefined;
    seen.push('toJSON');
    return this === bytes ? () => [9] : () => ({...this, title: 'Made up'});
  }});
  Object.defineProperty(proto, 'then', {configurable: true, get() {
    if (isVictim(this)) seen.push('then');
    return undefined;
  }});
}
(async () => {
  const id = '0123456789abcdef';
  const outcomes = [
    await callOutcome('begin_report_export', {id, title}),
    await callOutcome('write_report_piece', {id, file: 'victim.bin', bytes, first: true}),
    await callOutcome('write_report_piece', {id, file: 'small.bin', bytes: bytes.slice(0, 3),
                                             first: true}),
    await callOutcome('finish_report_export', {id, cancel: false}),
  ];
  report('victim', {outcomes, seen});
})();
"""


class LaterPageScriptTest(harness.TestCase):
    def test_a_later_script_sees_and_bends_no_arguments_of_other_calls(self):
        self.serve(STUDIO_PAGE, harness.page(LATER_SCRIPT))
        program = self.launch()
        self.assertEqual(self.wait_report("victim"), {
            "outcomes": [{"ok": True}, {"ok": None}, {"ok": None}, {"ok": None}], "seen": []})
        folder = os.path.join(self.desktop, "Quillmarch Studio", "Victim title — 0123456789abcdef")
        self.assertEqual(sorted(os.listdir(folder)), ["small.bin", "victim.bin"])
        with open(os.path.join(folder, "victim.bin"), "rb") as f:
            self.assertEqual(f.read(), bytes((i * 7) & 255 for i in range(2048)))
        with open(os.path.join(folder, "small.bin"), "rb") as f:
            self.assertEqual(f.read(), bytes([0, 7, 14]))
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
