"""Bad input at the command bridge, from the studio page: every ill-formed call gets a clear
refusal, nothing reaches the desktop folder, and the program goes on serving good calls."""

import json
import os

import harness
from harness import STUDIO, STUDIO_PAGE
from test_shell_bridge import bridge_event

ID = "0123456789ab"

# The four commands with arguments that are good in every way, in their declared order.
GOOD = {
    "begin_report_export": {"id": ID, "title": "Отчёт"},
    "write_report_piece": {"id": ID, "file": "a.txt", "bytes": [104, 105], "first": True},
    "finish_report_export": {"id": ID, "cancel": False},
    "open_report_export": {"id": ID, "title": "Отчёт"},
}
TYPES = {"id": "string", "title": "string", "file": "string", "bytes": "bytes",
         "first": "boolean", "cancel": "boolean"}
# Per JSON type: values of other types, as page script.
WRONG = {
    "string": ["5", "null", "['x']", "{s: 'x'}"],
    "boolean": ["'true'", "1", "null"],
    "bytes": ["'AAEC'", "{0: 1}", "null", "true"],
}
TYPE_TEXT = {"string": "must be a string", "boolean": "must be true or false",
             "bytes": "must be an array of whole numbers from 0 to 255"}
DEPTH = 128  # the bridge's limit on nesting


def refusal(command, why):
    return {"error": f"invalid args for command {command}: {why}"}


def item(index):
    return refusal("write_report_piece", f"key `bytes` item {index} must be a whole number from 0 to 255")


def cases():
    """(name, command as script, arguments as script, expected outcome) for every bad call."""
    table = []
    for command, good in GOOD.items():
        for key in good:
            others = {k: v for k, v in good.items() if k != key}
            table.append((f"{command} without {key}", json.dumps(command), json.dumps(others),
                          refusal(command, f"missing key `{key}`")))
            for wrong in WRONG[TYPES[key]]:
                args = ", ".join(f"{json.dumps(k)}: {wrong if k == key else json.dumps(v)}"
                                 for k, v in good.items())
                table.append((f"{command} with {key} = {wrong}", json.dumps(command),
                              "{" + args + "}", refusal(command, f"key `{key}` {TYPE_TEXT[TYPES[key]]}")))
        table += [
            (f"{command} without arguments", json.dumps(command), "undefined",
             refusal(command, f"missing key `{next(iter(good))}`")),
            (f"{command} with a text for arguments", json.dumps(command), "'not json at all {'",
             refusal(command, "the arguments must be a JSON object")),
            (f"{command} with an array for arguments", json.dumps(command), "[1, 2]",
             refusal(command, "the arguments must be a JSON object")),
            (f"{command} with a function for arguments", json.dumps(command), "() => 1",
             refusal(command, "the arguments must be a JSON object")),
            (f"{command} with an extra key nested {DEPTH + 1} levels deep", json.dumps(command),
             f"Object.assign({json.dumps(good)}, {{extra: nested({DEPTH + 1})}})",
             refusal(command, f"the arguments are nested more than {DEPTH} levels deep")),
            (f"{command} with its first key nested 5000 levels deep", json.dumps(command),
             f"Object.assign({json.dumps(good)}, {{{json.dumps(next(iter(good)))}: nested(5000)}})",
             refusal(command, f"the arguments are nested more than {DEPTH} levels deep")),
            (f"{command} with arguments nested 5000 levels deep", json.dumps(command),
             "nested(5000)", refusal(command, f"the arguments are nested more than {DEPTH} levels deep")),
            # A lone surrogate is valid JavaScript text but not Unicode: the native side reads
            # the arguments as JSON in UTF-8 and refuses them whole.
            (f"{command} with a lone surrogate", json.dumps(command),
             f"Object.assign({json.dumps(good)}, {{id: '\\ud800'}})",
             refusal(command, "the arguments are not valid JSON")),
        ]
    piece = "write_report_piece"
    base = GOOD[piece]

    def piece_args(**changed):
        return "{" + ", ".join(f"{json.dumps(k)}: {changed.get(k, json.dumps(v))}"
                               for k, v in base.items()) + "}"

    table += [
        ("a byte of 256", json.dumps(piece), piece_args(bytes="[1, 256]"), item(1)),
        ("a byte of -1", json.dumps(piece), piece_args(bytes="[-1]"), item(0)),
        ("a byte of 1.5", json.dumps(piece), piece_args(bytes="[0, 0, 1.5]"), item(2)),
        ("a byte of NaN", json.dumps(piece), piece_args(bytes="[NaN]"), item(0)),
        ("a byte of 1e21", json.dumps(piece), piece_args(bytes="[1e21]"), item(0)),
        ("a byte that is text", json.dumps(piece), piece_args(bytes="['1']"), item(0)),
        ("a large array with a byte of 256", json.dumps(piece),
         piece_args(bytes="Array.from({length: 5000}, (_, i) => i === 4321 ? 256 : i & 255)"),
         item(4321)),
        ("262,145 bytes", json.dumps(piece), piece_args(bytes="new Array(262145).fill(7)"),
         {"error": "Слишком большой фрагмент файла"}),
        ("a file of 10,000 levels", json.dumps(piece), piece_args(file="'a/'.repeat(10000) + 'x.txt'"),
         {"error": "Сохранение результата ещё не началось"}),
        ("a file that climbs out", json.dumps(piece), piece_args(file="'a/../../x.txt'"),
         {"error": "Недопустимый путь к файлу результата"}),
        ("a huge title with a bad report number", json.dumps("begin_report_export"),
         "{id: 'not-a-number', title: 'Т'.repeat(5000000)}", {"error": "Неверный номер отчёта"}),
        ("a huge title to open with a bad report number", json.dumps("open_report_export"),
         "{id: '12345', title: 'Т'.repeat(5000000)}", {"error": "Неверный номер отчёта"}),
        ("a command that does not exist", "'delete_everything'", "{}",
         {"error": "Command delete_everything not allowed by ACL"}),
        ("a command that is not text", "42", "{}", {"error": "Command 42 not allowed by ACL"}),
        # Read as a C string, this name would call open_report_export itself.
        ("a command name with a NUL inside", "'open_report_export\\u0000x'",
         json.dumps(GOOD["open_report_export"]), {"error": "malformed command call"}),
    ]
    return table


PAGE = """
const nested = (levels) => { let v = 0; for (let i = 1; i < levels; i++) v = [v]; return [v]; };
const cases = [%(cases)s];
(async () => {
  const outcomes = {};
  for (const [name, call] of cases) {
    try {
      outcomes[name] = await call();
    } catch (e) {
      outcomes[name] = {thrown: String(e)};
    }
  }
  // Arguments the page's own JSON.stringify cannot write: refused before they leave the page.
  outcomes['a BigInt'] = await callOutcome('finish_report_export', {id: %(id)s, cancel: 1n});
  outcomes['a cycle'] = await callOutcome('finish_report_export', (() => {
    const a = {id: %(id)s, cancel: true}; a.self = a; return a; })());
  // The raw link to the native side: the relay took the bridge's own at the document's
  // start and takes no other, so text that is not JSON never reaches the native side.
  const forged = document.createElement('span');
  const offer = new MouseEvent(%(connect)s, {relatedTarget: forged, cancelable: true});
  window.dispatchEvent(offer);
  forged.dispatchEvent(new CustomEvent(%(call)s, {detail: {
      id: 1, command: 'begin_report_export', args: '{"id": not json'}}));
  outcomes['a link of its own taken'] = offer.defaultPrevented;
  outcomes['window.webkit'] = typeof window.webkit;
  report('refusals', outcomes);

  // Then good calls still work, the huge title and the deep file among them.
  await waitFor('/go-good');
  const good = {};
  good.begin = await callOutcome('begin_report_export', {id: %(id)s, title: 'Т'.repeat(5000000)});
  good.deep = await callOutcome('write_report_piece',
      {id: %(id)s, file: 'a/'.repeat(10000) + 'x.txt', bytes: [1, 2, 3], first: true});
  good.piece = await callOutcome('write_report_piece', {id: %(id)s, file: 'b.txt', bytes: [104, 105], first: true});
  report('good', good);
  await waitFor('/go-cancel');
  report('cancelled', await callOutcome('finish_report_export', {id: %(id)s, cancel: true}));
})();
"""


class BadInputTest(harness.TestCase):
    def test_every_bad_call_is_refused_clearly_and_the_program_goes_on(self):
        table = cases()
        calls = ",\n".join(f"[{json.dumps(name)}, () => callOutcome({command}, {args})]"
                           for name, command, args, _ in table)
        self.serve(STUDIO_PAGE, harness.page(PAGE % {"cases": calls, "id": json.dumps(ID),
                                                     "connect": json.dumps(bridge_event("kConnectEvent")),
                                                     "call": json.dumps(bridge_event("kCallEvent"))}))
        program = self.launch()
        outcomes = self.wait_report("refusals")
        for name, _, _, want in table:
            with self.subTest(name):
                self.assertEqual(outcomes.get(name), want)
        self.assertEqual(outcomes["a BigInt"], {"error": "JSON.stringify cannot serialize BigInt."})
        self.assertIn("error", outcomes["a cycle"])
        self.assertIsInstance(outcomes["a cycle"]["error"], str)
        self.assertIs(outcomes["a link of its own taken"], False)
        self.assertEqual(outcomes["window.webkit"], "undefined")
        # Not one of them reached the disk.
        self.assertEqual(os.listdir(self.desktop), [])
        self.assertTrue(program.running())

        self.serve(STUDIO + "/go-good", "go")
        good = self.wait_report("good")
        self.assertEqual(good, {"begin": {"ok": True}, "deep": {"ok": None}, "piece": {"ok": None}})
        base = os.path.join(self.desktop, "Quillmarch Studio")
        [staging] = os.listdir(base)
        self.assertTrue(staging.startswith(f".quillmarch-{ID}-"), staging)
        with open(os.path.join(base, staging, "b.txt"), "rb") as f:
            self.assertEqual(f.read(), b"hi")
        # The deep file is there, reached level by level as the program made it.
        folder = os.open(os.path.join(base, staging), os.O_RDONLY | os.O_DIRECTORY)
        try:
            for _ in range(10000):
                inner = os.open("a", os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
                os.close(folder)
                folder = inner
            with os.fdopen(os.open("x.txt", os.O_RDONLY, dir_fd=folder), "rb") as f:
                self.assertEqual(f.read(), b"\x01\x02\x03")
        finally:
            os.close(folder)
        # A cancel takes the whole deep tree away again.
        self.serve(STUDIO + "/go-cancel", "go")
        self.assertEqual(self.wait_report("cancelled"), {"ok": None})
        self.assertEqual(os.listdir(base), [])

        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
