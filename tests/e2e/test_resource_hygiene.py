"""After a thousand report pieces and a hundred file-manager starts the program holds no more
file descriptors than before, leaves no zombie process and has not grown in memory beyond
noise. Figures are taken after a warm-up round of the same calls and compared with the end."""

import collections
import json
import os

import harness
from harness import STUDIO, STUDIO_PAGE

ID = "0123456789abcdef"
TITLE = "Ресурсы"
WARM_PIECES, WARM_OPENS = 100, 10
PIECES, OPENS = 1000, 100
FILES = 10               # the pieces go round-robin into this many files, in two folders
PIECE_BYTES = 65536      # a leak of one piece per call would show as 64 MiB
RSS_NOISE_KB = 32 * 1024  # what the allocator and the web engine may move between two readings

PAGE = """
const id = %(id)s, title = %(title)s;
const piece = Array.from({length: %(piece_bytes)d}, (_, i) => (i * 7) & 255);
const check = (what, outcome, want) => {
  if (JSON.stringify(outcome) !== JSON.stringify(want)) throw new Error(what + ': ' + JSON.stringify(outcome));
};
// `pieces` pieces into a new report, saved, then `opens` starts of the file manager on it.
async function round(name, pieces, opens) {
  const reportId = id.slice(0, -2) + name;
  check('begin', await callOutcome('begin_report_export', {id: reportId, title}), {ok: true});
  for (let i = 0; i < pieces; i++) {
    const file = (i %% 2 ? 'a/' : 'b/') + 'file' + (i %% %(files)d) + '.bin';
    check('piece ' + i, await callOutcome('write_report_piece',
        {id: reportId, file, bytes: piece, first: i < %(files)d}), {ok: null});
  }
  check('finish', await callOutcome('finish_report_export', {id: reportId, cancel: false}), {ok: null});
  for (let i = 0; i < opens; i++)
    check('open ' + i, await callOutcome('open_report_export', {id: reportId, title}), {ok: null});
  report(name, true);
}
(async () => {
  await round('01', %(warm_pieces)d, %(warm_opens)d);
  await waitFor('/go');
  await round('02', %(pieces)d, %(opens)d);
})().catch((e) => report('failed', String(e)));
"""


def under_address_sanitizer(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as f:
        return "/libasan.so" in f.read()


def descriptors(pid):
    """What the program's descriptors point at, but for the kernel's status files (/proc,
    /sys), which the web engine's memory monitor opens once, whenever it first looks."""
    targets = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except FileNotFoundError:
            continue
        if not target.startswith(("/proc/", "/sys/")):
            targets.append(target)
    return sorted(targets)


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def children(pid):
    """(pid, state, name) of the program's child processes."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except (FileNotFoundError, ProcessLookupError):
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        state, parent = stat[stat.rindex(")") + 2:].split()[:2]
        if int(parent) == pid:
            found.append((int(entry), state, name))
    return found


class ResourceHygieneTest(harness.TestCase):
    def settled_figures(self, program, opens_so_far):
        """Descriptors and resident memory once every file manager start has run and been
        reaped."""
        self.wait_opened(opens_so_far)
        # A start has logged itself before it ends: wait until it has ended and been reaped, so
        # that none of them ends later, as a zombie the check below would catch mid-reap.
        self.wait_until(lambda: not any(state == "Z" or name == "xdg-open"
                                        for _, state, name in children(program.pid)),
                        "every file manager start ended and reaped, no zombie child")
        return descriptors(program.pid), resident_kb(program.pid)

    def test_no_descriptor_zombie_or_memory_is_left_behind(self):
        self.serve(STUDIO_PAGE, harness.page(PAGE % {
            "id": json.dumps(ID), "title": json.dumps(TITLE),
            "piece_bytes": PIECE_BYTES, "files": FILES, "warm_pieces": WARM_PIECES,
            "warm_opens": WARM_OPENS, "pieces": PIECES, "opens": OPENS}))
        program = self.launch()
        self.wait_report("01")
        fds_before, rss_before = self.settled_figures(program, WARM_OPENS)

        self.serve(STUDIO + "/go", "go")
        self.wait_report("02")
        fds_after, rss_after = self.settled_figures(program, WARM_OPENS + OPENS)
        self.assertEqual(self.server.report_values("failed"), [])
        print(f"\ndescriptors {len(fds_before)} -> {len(fds_after)}, resident memory "
              f"{rss_before // 1024} MiB -> {rss_after // 1024} MiB, "
              f"children at the end: {children(program.pid)}")

        grown = collections.Counter(fds_after) - collections.Counter(fds_before)
        self.assertLessEqual(len(fds_after), len(fds_before), f"new descriptors: {dict(grown)}")
        self.assertEqual([t for t in fds_after if t.startswith(self.home)], [])
        self.assertEqual([c for c in children(program.pid) if c[1] == "Z"], [])
        # AddressSanitizer keeps freed memory in quarantine (up to 256 MiB) before reusing it:
        # a sanitizer build's resident memory grows without a leak.
        if not under_address_sanitizer(program.pid):
            self.assertLess(rss_after - rss_before, RSS_NOISE_KB)
        # Every start of the file manager got the saved folder, as one argument.
        result = os.path.join(self.desktop, "Quillmarch Studio", f"{TITLE} — {ID[:-2]}02")
        self.assertEqual(self.opened()[WARM_OPENS:], [[result]] * OPENS)
        for i in range(FILES):
            path = os.path.join(result, "ab"[i % 2 == 0], f"file{i}.bin")
            self.assertEqual(os.path.getsize(path), PIECES // FILES * PIECE_BYTES, path)

        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
