"""Downloads: only the studio page's own top document downloads, into the user's download
folder, under a free name next to the user's files, never over one; what fails or is refused
leaves nothing; the window says what became of each."""

import json
import os
import subprocess
import urllib.parse

import harness
import studio_server
import x11
from harness import STUDIO, STUDIO_8443, STUDIO_PAGE

DOWNLOADS = "Загрузки"  # named in user-dirs.dirs, as a Russian desktop does
USERS_FILE = bytes(range(256)) * 64
USERS_OTHER_FILE = b"the user's report (1)\n"
DOWNLOADED = b"a;b\n1;2\n" * 1000


def attachment(name: str) -> dict:
    return {"Content-Disposition": f'attachment; filename="{name}"'}


def attachment_utf8(name: str) -> dict:
    return {"Content-Disposition": "attachment; filename*=UTF-8''" + urllib.parse.quote(name)}


def go_ahead(step: int) -> str:
    return f"/go/{step}"


# download(href, name): what a click on a download link does.
DOWNLOAD_JS = """
function download(href, name) {
  var a = document.createElement('a');
  a.href = href;
  a.download = name || '';
  document.body.appendChild(a);
  a.click();
}
"""

# The studio page: each step, then a report, then the test's go-ahead for the next.
STUDIO_STEPS = harness.page("""
%(download)s(async function () {
  download('/files/report');
  report('step', 'top document');
  await waitFor(%(go2)s);
  var frame = document.createElement('iframe');
  frame.src = %(frame)s;
  document.body.appendChild(frame);
  await waitFor(%(go3)s);
  download('data:text/plain,from%%20the%%20top', 'data.txt');
  download('/files/broken');
  report('step', 'broken');
  await waitFor(%(go4)s);
  download('/files/hostile');
  report('step', 'hostile');
  await waitFor(%(go5)s);
  location.href = '/files/navigated';  // the top document itself becomes a download
  await waitFor(%(go6)s);
  location.href = await (await fetch(%(go6)s)).text();
})();
""" % {"download": DOWNLOAD_JS, "go2": json.dumps(go_ahead(2)), "go3": json.dumps(go_ahead(3)),
       "go4": json.dumps(go_ahead(4)), "go5": json.dumps(go_ahead(5)),
       "go6": json.dumps(go_ahead(6)),
       "frame": json.dumps(STUDIO_8443 + "/frame")},
    body="<p style='font: 32px sans-serif'>Studio stand-in</p>")

# A frame of another origin tries every way to download.
FRAME_STEPS = harness.page("""
%(download)sdownload('/frame-own');
download('data:text/plain,from%%20the%%20frame', 'frame-data.txt');
download(URL.createObjectURL(new Blob(['blob of the frame'])), 'frame-blob.txt');
report('frame', 'tried').then(function () { location.href = %(studio_file)s; });
""" % {"download": DOWNLOAD_JS, "studio_file": json.dumps(STUDIO + "/files/for-the-frame")})


class DownloadTest(harness.TestCase):
    def message_bar(self, window: int) -> str | None:
        """What the message bar along the window's bottom edge shows, as a signature of its
        pixels; None where the page shows there (white) instead."""
        path = os.path.join(self.artifacts, "bar.png")
        os.makedirs(self.artifacts, exist_ok=True)
        if not x11.screenshot(self.display, path, window):
            return None
        size = x11.geometry(self.display, window)
        bar = f"{size['width']}x40+0+{size['height'] - 40}"
        edge = f"{size['width'] // 2}x4+4+{size['height'] - 6}"
        out = subprocess.run(
            ["convert", path, "(", "+clone", "-crop", edge, "+repage", "-scale", "1x1!",
             "-format", "%[fx:int(255*r)] %[fx:int(255*b)]\n", "-write", "info:", "+delete", ")",
             "-crop", bar, "+repage", "-format", "%#", "info:"],
            capture_output=True, text=True, timeout=60).stdout.split()
        if len(out) != 3:
            return None
        red, blue, signature = int(out[0]), int(out[1]), out[2]
        # The bar is a light colour of its own; the page there is white.
        return signature if red > 200 and blue < 240 else None

    def wait_message(self, window: int, what: str, after: str | None = None) -> str:
        """Waits until the bar shows a message other than `after`; returns its signature."""
        shown = self.wait_until(
            lambda: (lambda bar: bar if bar is not None and bar != after else None)(
                self.message_bar(window)), what, interval=0.5)
        self.screenshot(what.replace(" ", "-"))
        return shown

    def everything_under(self, folder: str) -> dict:
        found = {}
        for root, folders, files in os.walk(folder):
            for name in folders + files:
                path = os.path.join(root, name)
                found[os.path.relpath(path, folder)] = None
                if os.path.isfile(path):
                    with open(path, "rb") as f:
                        found[os.path.relpath(path, folder)] = f.read()
        return found

    def test_downloads_land_beside_the_users_files_and_nothing_else_is_written(self):
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "a") as f:
            f.write(f'XDG_DOWNLOAD_DIR="$HOME/{DOWNLOADS}"\n')
        folder = os.path.join(self.home, DOWNLOADS)
        os.makedirs(folder)
        with open(os.path.join(folder, "report.csv"), "wb") as f:
            f.write(USERS_FILE)
        with open(os.path.join(folder, "report (1).csv"), "wb") as f:
            f.write(USERS_OTHER_FILE)
        home_before = set(os.listdir(self.home))

        self.serve(STUDIO_PAGE, STUDIO_STEPS)
        self.serve(STUDIO + "/files/report", DOWNLOADED, content_type="text/csv",
                   headers=attachment("report.csv"))
        self.serve(STUDIO_8443 + "/frame", FRAME_STEPS)
        self.serve(STUDIO_8443 + "/frame-own", b"of the frame", content_type="text/csv",
                   headers=attachment("frame-own.csv"))
        self.serve(STUDIO + "/files/for-the-frame", b"for the frame", content_type="text/csv",
                   headers=attachment("for-the-frame.csv"))
        self.server.handle(STUDIO + "/files/broken", lambda request: studio_server.Response(
            DOWNLOADED * 20, content_type="application/octet-stream",
            headers=attachment("broken.bin"), cut_after=64 * 1024))
        self.serve(STUDIO + "/files/navigated", b"navigated", content_type="text/csv",
                   headers=attachment("navigated.csv"))
        self.serve(STUDIO + "/files/hostile", b"hostile name", content_type="text/plain",
                   headers=attachment("../../.profile"))

        program = self.launch()
        window = program.wait_window()

        with self.subTest("the top document's download, under a free name"):
            self.assertEqual(self.wait_report("step"), "top document")
            saved = self.wait_message(window, "download saved")
            self.assertEqual(self.everything_under(folder), {
                "report.csv": USERS_FILE,
                "report (1).csv": USERS_OTHER_FILE,
                "report (2).csv": DOWNLOADED,
            })

        with self.subTest("a frame of another origin downloads nothing"):
            self.serve(STUDIO + go_ahead(2), "go")
            self.assertEqual(self.wait_report("frame"), "tried")
            self.wait_until(lambda: self.server.requests_for(STUDIO + "/files/for-the-frame"),
                            "the frame's load of a studio attachment")
            refused = self.wait_message(window, "download refused", after=saved)

        with self.subTest("a data: download and a failed download leave nothing"):
            self.serve(STUDIO + go_ahead(3), "go")
            self.assertEqual(self.wait_reports("step", 2)[-1], "broken")
            self.wait_until(lambda: self.server.requests_for(STUDIO + "/files/broken"),
                            "the broken download's request")
            failed = self.wait_message(window, "download failed", after=refused)

        with self.subTest("a name from the answer never leaves the folder or hides"):
            self.serve(STUDIO + go_ahead(4), "go")
            self.assertEqual(self.wait_reports("step", 3)[-1], "hostile")
            self.wait_until(lambda: os.path.exists(os.path.join(folder, "profile")),
                            "the download named profile")
            hostile = self.wait_message(window, "hostile name saved", after=failed)

        with self.subTest("the top document's own load of an attachment"):
            self.serve(STUDIO + go_ahead(5), "go")
            self.wait_until(lambda: os.path.exists(os.path.join(folder, "navigated.csv")),
                            "the download named navigated.csv")
            navigated = self.wait_message(window, "navigated saved", after=hostile)

        with self.subTest("a page of another origin downloads nothing"):
            # An address of the studio: the navigation policy lets it through, so the
            # refusal is the download rule's (a blob: of this page never leaves the page).
            self.serve(STUDIO + "/files/for-the-local-page", b"local", content_type="text/csv",
                       headers=attachment("local.csv"))
            probe = self.local_probe(
                DOWNLOAD_JS + "download(%s, 'local.csv');" % json.dumps(
                    STUDIO + "/files/for-the-local-page") + "report('local', 'tried');")
            self.serve(STUDIO + go_ahead(6), probe, content_type="text/plain")
            self.assertEqual(self.wait_report("local"), "tried")
            self.wait_message(window, "local page refused", after=navigated)

        # Only the three downloads of the studio page were written, and nothing left over.
        self.assertEqual(self.everything_under(folder), {
            "report.csv": USERS_FILE,
            "report (1).csv": USERS_OTHER_FILE,
            "report (2).csv": DOWNLOADED,
            "profile": b"hostile name",
            "navigated.csv": b"navigated",
        })
        self.assertEqual(set(os.listdir(self.home)), home_before)
        self.assertTrue(program.running())
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)

    def test_every_name_lands_cut_to_fit_and_a_newline_harms_nothing(self):
        # The engine writes "<name>.wkdownload" until a download is complete: 11 bytes more
        # than the name, all within the 255 bytes a name may have.
        steps = [  # what the page downloads (address, download attribute), what lands
            ("a name of 254 bytes", "/files/ascii", "", "x" * 240 + ".csv", b"ascii"),
            ("the same name again", "/files/ascii", "", "x" * 236 + " (1).csv", b"ascii"),
            ("a name of 404 bytes", "/files/cyrillic", "", "ж" * 120 + ".csv", b"cyrillic"),
            ("a newline in the download attribute", "/files/plain", "a\nb.csv", "ab.csv",
             b"plain"),
        ]
        self.serve(STUDIO_PAGE, harness.page(DOWNLOAD_JS + """(async function () {
          const steps = %s;
          for (let i = 0; i < steps.length; ++i) {
            download(steps[i][0], steps[i][1]);
            report('step', i);
            await waitFor('/go/' + i);
          }
          report('alive', document.title);
        })();""" % json.dumps([[href, name] for _, href, name, _, _ in steps])))
        self.serve(STUDIO + "/files/ascii", b"ascii", content_type="text/csv",
                   headers=attachment("x" * 250 + ".csv"))
        self.serve(STUDIO + "/files/cyrillic", b"cyrillic", content_type="text/csv",
                   headers=attachment_utf8("ж" * 200 + ".csv"))
        self.serve(STUDIO + "/files/plain", b"plain", content_type="text/csv")
        folder = os.path.join(self.home, "Downloads")  # no entry in user-dirs.dirs
        program = self.launch()
        expected = {}
        for number, (what, _, _, name, content) in enumerate(steps):
            self.assertEqual(self.wait_reports("step", number + 1)[-1], number)
            with self.subTest(what):
                expected[name] = content
                self.wait_until(lambda: self.everything_under(folder) == expected,
                                f"{name!r} to land beside the earlier ones and nothing else",
                                timeout=harness.TIMEOUT / 3)
            expected = self.everything_under(folder)
            self.serve(STUDIO + go_ahead(number), "go")
        # The page and its web process went on as if nothing had happened.
        self.assertEqual(self.wait_report("alive"), "test page")
        self.assertEqual(program.stderr, "")
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)

    def test_closing_the_window_during_a_download_leaves_nothing(self):
        self.serve(STUDIO_PAGE, harness.page(DOWNLOAD_JS + """
            download('/files/large');
            report('step', 'started');
        """))
        self.server.handle(STUDIO + "/files/large", lambda request: studio_server.Response(
            DOWNLOADED * 100, content_type="application/octet-stream",
            headers=attachment("large.bin"), stall_after=64 * 1024))
        folder = os.path.join(self.home, "Downloads")  # no entry in user-dirs.dirs
        program = self.launch()
        window = program.wait_window()
        self.assertEqual(self.wait_report("step"), "started")
        # Under way: the private folder of the download is there.
        self.wait_until(lambda: os.path.isdir(folder) and os.listdir(folder),
                        "the download under way")
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(self.everything_under(folder), {})


if __name__ == "__main__":
    harness.main()
