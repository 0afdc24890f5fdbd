"""The program killed at random moments while it exports report after report: a result folder
that exists is always complete and byte for byte the report, and everything else left behind
is a staging folder.

The short version kills the program a few times; QUILLMARCH_E2E_LONG=1 (scripts/test-long.sh)
kills it 100 times."""

import json
import os
import random
import re
import shutil
import time

import harness
from harness import STUDIO_PAGE

KILLS = 100 if os.environ.get("QUILLMARCH_E2E_LONG") == "1" else 8
PIECE = 262144
TITLE = "Сводка"
# The report: files of several sizes and depths, one of them empty, some of several pieces.
FILES = [("index.html", 2000, 1), ("img/logo.png", 300000, 2), ("data/table.bin", 600000, 3),
         ("empty.txt", 0, 4), ("deep/a/b/c/notes.txt", 10000, 5)]
# Longest a launch may export before it is killed: long enough for several reports.
MAX_RUN_SECONDS = 3.0

PAGE = """
function content(size, seed) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + Math.floor(i / 251) * 7 + seed) & 255;
  return bytes;
}
// Every piece of every file, made once: the page spends its time on the calls.
const files = %(files)s.map(([name, size, seed]) => {
  const bytes = content(size, seed), pieces = [];
  for (let at = 0; at < size; at += %(piece)d) pieces.push(Array.from(bytes.subarray(at, at + %(piece)d)));
  return [name, pieces.length ? pieces : [[]]];
});
const expect = (what, outcome, want) => {
  if (JSON.stringify(outcome) !== JSON.stringify(want))
    throw new Error(what + ': ' + JSON.stringify(outcome));
};
(async () => {
  for (let n = 0; n < %(reports)s; n++) {
    const id = %(prefix)s + n.toString(16).padStart(6, '0');
    expect('begin', await callOutcome('begin_report_export', {id, title: %(title)s}), {ok: true});
    // From here on the export folder exists: the moment of the kill is measured from it.
    if (n === 0) report('exporting', true);
    for (const [file, pieces] of files)
      for (let i = 0; i < pieces.length; i++)
        expect(file, await callOutcome('write_report_piece', {id, file, bytes: pieces[i], first: i === 0}), {ok: null});
    expect('finish', await callOutcome('finish_report_export', {id, cancel: false}), {ok: null});
  }
  report('saved', true);
})().catch((e) => report('failed', String(e)));
"""


def content(size, seed):
    return bytes((i * 31 + (i // 251) * 7 + seed) & 255 for i in range(size))


EXPECTED = {name: content(size, seed) for name, size, seed in FILES}
FOLDERS = {name[:end] for name, _, _ in FILES for end, c in enumerate(name) if c == "/"}


class CrashConsistencyTest(harness.TestCase):
    def base(self):
        return os.path.join(self.desktop, "Quillmarch Studio")

    def assert_complete(self, folder):
        found_files, found_folders = {}, set()
        for dirpath, dirnames, filenames in os.walk(folder):
            rel = os.path.relpath(dirpath, folder)
            found_folders.update(os.path.normpath(os.path.join(rel, d)) for d in dirnames)
            for name in filenames:
                with open(os.path.join(dirpath, name), "rb") as f:
                    found_files[os.path.normpath(os.path.join(rel, name))] = f.read()
        self.assertEqual(found_folders, FOLDERS, folder)
        self.assertEqual(sorted(found_files), sorted(EXPECTED), folder)
        for name, data in EXPECTED.items():
            self.assertTrue(found_files[name] == data, f"{folder}/{name} differs from the report")

    def serve_exports(self, prefix, reports):
        """The studio page exports `reports` reports (Infinity: until the end) numbered from
        prefix + 000000."""
        self.server.reset()
        self.serve(STUDIO_PAGE, harness.page(PAGE % {
            "files": json.dumps(FILES), "piece": PIECE, "prefix": json.dumps(prefix),
            "title": json.dumps(TITLE), "reports": reports}))

    def test_a_result_folder_is_whole_or_absent_whenever_the_program_dies(self):
        seed = int(os.environ.get("QUILLMARCH_E2E_SEED", time.time_ns() % 1_000_000_007))
        print(f"\nkill moments from QUILLMARCH_E2E_SEED={seed}")
        rng = random.Random(seed)
        saved = staged = 0
        for launch in range(KILLS):
            self.serve_exports(f"{launch:06x}", "Infinity")
            program = self.launch()
            self.wait_report("exporting")
            time.sleep(rng.uniform(0, MAX_RUN_SECONDS))  # a random moment, not a wait
            program.kill()
            self.assertEqual(program.proc.returncode, -9)
            self.assertEqual(self.server.report_values("failed"), [])

            self.assertEqual(os.listdir(self.desktop), ["Quillmarch Studio"])
            # Each entry is checked once, then taken away so that the disk does not fill up.
            for name in sorted(os.listdir(self.base())):
                path = os.path.join(self.base(), name)
                if re.fullmatch(r"\.quillmarch-[0-9a-f]{12}-[1-9][0-9]*", name):
                    staged += 1
                else:
                    self.assertRegex(name, rf"^{TITLE} — [0-9a-f]{{12}}$")
                    self.assert_complete(path)
                    saved += 1
                shutil.rmtree(path)
        print(f"{KILLS} kills: {saved} complete result folders, {staged} staging folders left")
        self.assertGreater(saved, 0)

        # The program starts again among the leftovers and saves one more report.
        self.serve_exports("ffffff", 1)
        program = self.launch()
        self.assertTrue(self.wait_report("saved"))
        self.assert_complete(os.path.join(self.base(), f"{TITLE} — ffffff000000"))
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
