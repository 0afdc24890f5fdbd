"""Large byte arrays through the command bridge: the page's array of numbers reaches the disk
byte for byte, and every array that is not plain bytes is refused or read exactly as its JSON
text would be, whatever way the bridge carries it."""

import os

import harness
from harness import STUDIO, STUDIO_8443, STUDIO_PAGE

ID = "0123456789abcdef"
TITLE = "Bytes"

# Each case: a file name, the script of its args (with `id` and `bytes(n, k)` defined), and the
# outcome the page must get.
ITEM_ERROR = ("invalid args for command write_report_piece: key `bytes` item {} must be a whole "
              "number from 0 to 255")
CASES = [
    ("full.bin", "{id, file: 'full.bin', bytes: bytes(262144, 1), first: true}", {"ok": None}),
    ("full.bin", "{id, file: 'full.bin', bytes: bytes(262144, 2), first: false}", {"ok": None}),
    ("small.bin", "{id, file: 'small.bin', bytes: bytes(1023, 3), first: true}", {"ok": None}),
    ("small.bin", "{id, file: 'small.bin', bytes: bytes(1024, 4), first: false}", {"ok": None}),
    ("fraction.bin", "{id, file: 'fraction.bin', bytes: with_item(5000, 4999, 1.5), first: true}",
     {"error": ITEM_ERROR.format(4999)}),
    ("above.bin", "{id, file: 'above.bin', bytes: with_item(5000, 0, 256), first: true}",
     {"error": ITEM_ERROR.format(0)}),
    ("negative.bin", "{id, file: 'negative.bin', bytes: with_item(5000, 7, -1), first: true}",
     {"error": ITEM_ERROR.format(7)}),
    ("nan.bin", "{id, file: 'nan.bin', bytes: with_item(5000, 9, NaN), first: true}",
     {"error": ITEM_ERROR.format(9)}),
    ("text.bin", "{id, file: 'text.bin', bytes: with_item(5000, 10, '7'), first: true}",
     {"error": ITEM_ERROR.format(10)}),
    ("hole.bin", "{id, file: 'hole.bin', bytes: with_hole(5000, 11), first: true}",
     {"error": ITEM_ERROR.format(11)}),
    ("misplaced.bin", "{id: bytes(5000, 5), file: 'misplaced.bin', bytes: [], first: true}",
     {"error": "invalid args for command write_report_piece: key `id` must be a string"}),
    ("large.bin", "{id, file: 'large.bin', bytes: bytes(262145, 6), first: true}",
     {"error": "Слишком большой фрагмент файла"}),
    # An array with its own toJSON is sent as that gives it.
    ("tojson.bin", "{id, file: 'tojson.bin', bytes: with_to_json(5000, [1, 2, 3]), first: true}",
     {"ok": None}),
    # Arguments that are not a plain object are sent as their JSON text.
    ("class.bin", "new (class { constructor() { Object.assign(this, "
                  "{id, file: 'class.bin', bytes: bytes(3000, 8), first: true}); } })()",
     {"ok": None}),
    ("zero.bin", "{id, file: 'zero.bin', bytes: with_item(2000, 3, -0), first: true}",
     {"ok": None}),
]

PAGE_SCRIPT = """
// A page script that watches what is read through the prototypes of its objects: the bridge's
// event settings must ask none of them, or the getter would see the call.
const peeked = [];
for (const name of ['bubbles', 'cancelable', 'composed'])
  Object.defineProperty(Object.prototype, name, {get() { peeked.push(name); }, configurable: true});
const id = %(id)s;
const bytes = (n, k) => Array.from({length: n}, (_, i) => (i * 131 + k) & 255);
const with_item = (n, at, value) => { const a = bytes(n, 0); a[at] = value; return a; };
const with_hole = (n, at) => { const a = bytes(n, 0); delete a[at]; return a; };
const with_to_json = (n, sent) => { const a = bytes(n, 0); a.toJSON = () => sent; return a; };
(async () => {
  const outcomes = [];
  outcomes.push(await callOutcome('begin_report_export', {id, title: %(title)s}));
  %(calls)s
  outcomes.push(await callOutcome('finish_report_export', {id, cancel: false}));
  report('outcomes', outcomes);
  report('peeked', peeked);
})();
"""


def expected_bytes(n, k):
    return bytes((i * 131 + k) & 255 for i in range(n))


class BridgeByteArraysTest(harness.TestCase):
    def test_large_arrays_arrive_exactly_and_ill_typed_ones_are_refused_exactly(self):
        calls = "\n  ".join(f"outcomes.push(await callOutcome('write_report_piece', {args}));"
                            for _, args, _ in CASES)
        self.serve(STUDIO_PAGE, harness.page(PAGE_SCRIPT % {
            "id": repr(ID), "title": repr(TITLE), "calls": calls}))
        program = self.launch()
        outcomes = self.wait_report("outcomes")
        self.assertEqual(outcomes[0], {"ok": True})
        self.assertEqual(outcomes[-1], {"ok": None})
        for (name, args, want), got in zip(CASES, outcomes[1:-1]):
            with self.subTest(args=args):
                self.assertEqual(got, want)
        self.assertEqual(self.wait_report("peeked"), [])

        result = os.path.join(self.desktop, "Quillmarch Studio", f"{TITLE} — {ID}")
        zero = bytearray(expected_bytes(2000, 0))
        zero[3] = 0
        files = {
            "full.bin": expected_bytes(262144, 1) + expected_bytes(262144, 2),
            "small.bin": expected_bytes(1023, 3) + expected_bytes(1024, 4),
            "tojson.bin": bytes([1, 2, 3]),
            "class.bin": expected_bytes(3000, 8),
            "zero.bin": bytes(zero),
        }
        self.assertEqual(sorted(os.listdir(result)), sorted(files))
        for name, content in files.items():
            with self.subTest(file=name), open(os.path.join(result, name), "rb") as f:
                self.assertEqual(f.read(), content)

        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


# Sends the call address requests as the relay would, with secrets of its own guessing, and
# bodies that hold a Blob, which the engine cannot read in the UI process. Each fails in the
# page's own process, before anything is sent.
FORGE_SCRIPT = """
const forge = async (secret, address = 'shell-call://bridge/', asBlob = false) => {
  const args = JSON.stringify({id: '0123456789abcdef', title: 'Forged'});
  const head = new TextEncoder().encode(JSON.stringify([secret, 'begin_report_export', args]));
  const bytes = new Uint8Array(head.length + 1);
  bytes.set(head);
  try {
    const body = asBlob ? new Blob([bytes]) : bytes;
    const response = await fetch(address, {method: 'POST', body});
    return {status: response.status, text: await response.text()};
  } catch (e) {
    return {failed: String(e)};
  }
};
const guess = '0'.repeat(64);
const attempts = async () => ({
  guessed: await forge(guess),
  empty: await forge(''),
  atGuessedAddress: await forge(guess, 'shell-call://bridge/' + guess),
  blob: await forge(guess, 'shell-call://bridge/', true),
  blobAtGuessedAddress: await forge(guess, 'shell-call://bridge/' + guess, true),
});
"""

# The web process cancels the load: fetch rejects as for any network error.
REFUSED = {"failed": "TypeError: Load failed"}


class CallAddressTest(harness.TestCase):
    def test_requests_without_the_windows_secret_make_no_call(self):
        self.serve(STUDIO_PAGE, harness.page(FORGE_SCRIPT + """
          window.addEventListener('message', async (m) => {
            if (m.data !== 'frame done') return;
            await report('page', await attempts());
          });
        """, body=f"<iframe src='{STUDIO_8443}/frame'></iframe>"))
        self.serve(STUDIO_8443 + "/frame", harness.page(FORGE_SCRIPT + """
          attempts().then(async (outcomes) => {
            await report('frame', outcomes);
            window.top.postMessage('frame done', '*');
          });
        """))
        program = self.launch()
        for where in ("frame", "page"):
            with self.subTest(where):
                self.assertEqual(self.wait_report(where), {
                    "guessed": REFUSED, "empty": REFUSED, "atGuessedAddress": REFUSED,
                    "blob": REFUSED, "blobAtGuessedAddress": REFUSED})
        self.assertEqual(os.listdir(self.desktop), [])
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


def peak_memory_kib(pid: int) -> int:
    """The process's peak resident set (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


# A frame of another origin sends a body of FLOOD_MIB MiB to the call address, then the page
# makes a call of its own while that goes on, timed.
FLOOD_MIB = 160
FLOOD_FRAME = """
window.addEventListener('message', async (m) => {
  if (m.data !== 'flood') return;
  const started = performance.now();
  const sent = fetch('shell-call://bridge/' + '0'.repeat(96),
                     {method: 'POST', body: new Uint8Array(%d << 20)});
  window.top.postMessage('flooding', '*');
  let outcome;
  try {
    const response = await sent;
    outcome = {status: response.status, text: await response.text()};
  } catch (e) {
    outcome = {failed: String(e)};
  }
  outcome.ms = performance.now() - started;
  report('flood', outcome);
});
window.top.postMessage('frame ready', '*');
""" % FLOOD_MIB
FLOOD_PAGE = """
const frame = document.querySelector('iframe');
window.addEventListener('message', async (m) => {
  if (m.data === 'frame ready') {
    report('ready', true);
    await waitFor('/go');
    frame.contentWindow.postMessage('flood', '*');
  } else if (m.data === 'flooding') {
    const started = performance.now();
    const outcome = await callOutcome('finish_report_export', {id: 'none', cancel: true});
    report('call', {outcome, ms: performance.now() - started});
  }
});
"""


class CallAddressBodyTest(harness.TestCase):
    def test_a_large_body_to_a_wrong_address_costs_the_ui_process_nothing(self):
        self.serve(STUDIO_PAGE, harness.page(
            FLOOD_PAGE, body=f"<iframe src='{STUDIO_8443}/flood'></iframe>"))
        self.serve(STUDIO_8443 + "/flood", harness.page(FLOOD_FRAME))
        program = self.launch()
        self.wait_report("ready")
        before = peak_memory_kib(program.pid)
        self.serve(STUDIO + "/go", "go", content_type="text/plain")
        flood = self.wait_report("flood")
        call = self.wait_report("call")
        grown_mib = (peak_memory_kib(program.pid) - before) / 1024
        self.assertLess(grown_mib, FLOOD_MIB / 4,
                        f"the UI process took the body in: {grown_mib:.0f} MiB more")
        self.assertEqual(flood.get("failed"), REFUSED["failed"], flood)
        # The studio page's own call is answered (a refusal: no export begun) at once.
        self.assertEqual(call["outcome"], {"error": "Сохранение результата ещё не началось"}, call)
        self.assertLess(call["ms"], 2000, call)
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
