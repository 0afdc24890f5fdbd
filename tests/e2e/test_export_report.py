"""Report export from the studio page to the desktop, in the real program."""

import glob
import json
import os

import harness
from harness import STUDIO, STUDIO_PAGE

PIECE = 262144
ID = "0123456789ab"
TITLE = "Квартальный отчёт"
RESULT_NAME = "Квартальный отчёт — 0123456789ab"
NOT_STARTED = "Сохранение результата ещё не началось"

# The same bytes on both sides: byte i of a file with seed s.
CONTENT_JS = """
function content(size, seed) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + Math.floor(i / 251) * 7 + seed) & 255;
  return bytes;
}
// Writes a file piece by piece; the first failure ends it and is returned.
async function writeFile(id, file, bytes) {
  if (bytes.length === 0)
    return callOutcome('write_report_piece', {id, file, bytes: [], first: true});
  let outcome = null;
  for (let offset = 0; offset < bytes.length; offset += %(piece)d) {
    const piece = Array.from(bytes.subarray(offset, offset + %(piece)d));
    outcome = await callOutcome('write_report_piece', {id, file, bytes: piece, first: offset === 0});
    if (!('ok' in outcome)) return outcome;
  }
  return outcome;
}
""" % {"piece": PIECE}

FILES = [("index.html", 1200, 1), ("img/logo.png", 70000, 2), ("empty.txt", 0, 3),
         ("data/big.bin", 5 * 1024 * 1024, 4)]


def content(size, seed):
    return bytes((i * 31 + (i // 251) * 7 + seed) & 255 for i in range(size))


class ReportExportTest(harness.TestCase):
    def base(self):
        return os.path.join(self.desktop, "Quillmarch Studio")

    def staging_folders(self, report_id=ID):
        return sorted(glob.glob(os.path.join(glob.escape(self.base()), f".quillmarch-{report_id}-*")))

    def tree(self, folder):
        found = {}
        for dirpath, dirnames, filenames in os.walk(folder):
            for name in dirnames + filenames:
                path = os.path.join(dirpath, name)
                found[os.path.relpath(path, folder)] = None if os.path.isdir(path) else path
        return found

    def test_a_report_reaches_the_desktop_whole_and_only_at_commit(self):
        files = json.dumps(FILES)
        self.serve(STUDIO_PAGE, harness.page(CONTENT_JS + f"""
          (async () => {{
            const id = {json.dumps(ID)}, title = {json.dumps(TITLE)};
            const call = (command, args) => callOutcome(command, args);
            const refusals = {{}};
            refusals.openBeforeAny = await call('open_report_export', {{id, title}});
            refusals.writeBeforeBegin = await call('write_report_piece',
                {{id, file: 'a.txt', bytes: [1], first: true}});
            const begun = await call('begin_report_export', {{id, title}});
            refusals.duplicateBegin = await call('begin_report_export', {{id, title}});
            refusals.oversized = await call('write_report_piece',
                {{id, file: 'a.txt', bytes: Array.from(new Uint8Array({PIECE} + 1)), first: true}});
            refusals.badPath = await call('write_report_piece',
                {{id, file: 'img/../../a.txt', bytes: [1], first: true}});
            const started = performance.now();
            const written = {{}};
            for (const [file, size, seed] of {files})
              written[file] = await writeFile(id, file, content(size, seed));
            const ms = performance.now() - started;
            report('written', {{begun, refusals, written, ms}});

            await waitFor('/go-commit');
            const committed = await call('finish_report_export', {{id, cancel: false}});
            const again = await call('begin_report_export', {{id, title}});
            const afterSave = await call('write_report_piece', {{id, file: 'x', bytes: [], first: true}});
            const opened = await call('open_report_export', {{id, title}});
            report('committed', {{committed, again, afterSave, opened}});

            const other = 'ABCDEF0123456789';
            const otherBegun = await call('begin_report_export', {{id: other, title}});
            const otherWritten = await writeFile(other, 'a.txt', content(10, 5));
            report('other-begun', {{otherBegun, otherWritten}});
            await waitFor('/go-commit-other');
            const occupied = await call('finish_report_export', {{id: other, cancel: false}});
            const cancelled = await call('finish_report_export', {{id: other, cancel: true}});
            const cancelledTwice = await call('finish_report_export', {{id: other, cancel: true}});
            report('other-finished', {{occupied, cancelled, cancelledTwice}});
          }})();
        """))
        program = self.launch()
        written = self.wait_report("written")
        self.assertEqual(written["begun"], {"ok": True})
        self.assertEqual(written["refusals"], {
            "openBeforeAny": {"error": "No such file or directory (os error 2)"},
            "writeBeforeBegin": {"error": NOT_STARTED},
            "duplicateBegin": {"error": "Сохранение результата уже идёт"},
            "oversized": {"error": "Слишком большой фрагмент файла"},
            "badPath": {"error": "Недопустимый путь к файлу результата"},
        })
        self.assertEqual(written["written"], {name: {"ok": None} for name, _, _ in FILES})
        print(f"\nreport of {len(FILES)} files (5 MiB in {5 * 1024 * 1024 // PIECE} full pieces) "
              f"written by the page in {written['ms']:.0f} ms")

        # Everything is in the staging folder; nothing is at the result path yet.
        result = os.path.join(self.base(), RESULT_NAME)
        self.assertFalse(os.path.lexists(result))
        staged = self.staging_folders()
        self.assertEqual(len(staged), 1)
        self.assertRegex(os.path.basename(staged[0]), r"^\.quillmarch-0123456789ab-[1-9][0-9]*$")

        self.serve(STUDIO + "/go-commit", "go")
        committed = self.wait_report("committed")
        self.assertEqual(committed, {"committed": {"ok": None}, "again": {"ok": False},
                                     "afterSave": {"error": NOT_STARTED}, "opened": {"ok": None}})
        self.assertEqual(self.staging_folders(), [])
        tree = self.tree(result)
        self.assertEqual(sorted(tree), ["data", "data/big.bin", "empty.txt", "img", "img/logo.png",
                                        "index.html"])
        for name, size, seed in FILES:
            with self.subTest(file=name), open(tree[name], "rb") as f:
                self.assertTrue(f.read() == content(size, seed), f"{name} differs from its source")
        self.assertEqual(self.wait_opened(1), [[result]])

        # A plain folder made by hand at the result path: the commit refuses, a cancel works.
        other_begun = self.wait_report("other-begun")
        self.assertEqual(other_begun, {"otherBegun": {"ok": True}, "otherWritten": {"ok": None}})
        other_result = os.path.join(self.base(), "Квартальный отчёт — ABCDEF0123456789")
        os.mkdir(other_result)
        self.serve(STUDIO + "/go-commit-other", "go")
        self.assertEqual(self.wait_report("other-finished"), {
            "occupied": {"error": "Место для результата уже занято"},
            "cancelled": {"ok": None},
            "cancelledTwice": {"error": NOT_STARTED},
        })
        self.assertEqual(self.staging_folders("ABCDEF0123456789"), [])
        self.assertEqual(os.listdir(other_result), [])

        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)

    def test_a_killed_program_leaves_only_the_staging_folder(self):
        self.serve(STUDIO_PAGE, harness.page(CONTENT_JS + f"""
          (async () => {{
            const id = {json.dumps(ID)}, title = {json.dumps(TITLE)};
            const begun = await callOutcome('begin_report_export', {{id, title}});
            const written = await writeFile(id, 'data/part.bin', content(3 * {PIECE}, 9));
            report('midway', {{begun, written}});
          }})();
        """))
        program = self.launch()
        self.assertEqual(self.wait_report("midway"), {"begun": {"ok": True}, "written": {"ok": None}})
        program.kill()
        self.assertEqual(program.proc.returncode, -9)

        result = os.path.join(self.base(), RESULT_NAME)
        self.assertFalse(os.path.lexists(result))
        first_staging = self.staging_folders()
        self.assertEqual(len(first_staging), 1)
        with open(os.path.join(first_staging[0], "data", "part.bin"), "rb") as f:
            self.assertTrue(f.read() == content(3 * PIECE, 9))

        # A new start knows nothing of the old export and begins a new one.
        self.serve(STUDIO_PAGE, harness.page(f"""
          (async () => {{
            const id = {json.dumps(ID)}, title = {json.dumps(TITLE)};
            const piece = await callOutcome('write_report_piece',
                {{id, file: 'data/part.bin', bytes: [1], first: false}});
            const begun = await callOutcome('begin_report_export', {{id, title}});
            report('restarted', {{piece, begun}});
          }})();
        """))
        program = self.launch()
        self.assertEqual(self.wait_report("restarted"),
                         {"piece": {"error": NOT_STARTED}, "begun": {"ok": True}})
        staged = self.staging_folders()
        self.assertEqual(len(staged), 2)
        self.assertIn(first_staging[0], staged)
        self.assertFalse(os.path.lexists(result))
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
