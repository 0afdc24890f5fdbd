"""The device identity from the settings file reaches the studio page's storage before the
page's own scripts run, and only where and when it should."""

import json
import os

import harness
from harness import STUDIO, STUDIO_PAGE

KEY = "qlm-studio-device"


def first_script_page(script: str) -> str:
    """A page whose very first script notes what the page storage holds under the key and
    whether the page flags are set, before anything of the page itself runs."""
    return ("<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>studio</title>\n"
            "<script>window.seenAtStart = {value: localStorage.getItem(%s),"
            " flags: [window.__QUILLMARCH_SHELL__ === true,"
            " window.__QUILLMARCH_REPORT_EXPORT__ === true]};</script>\n"
            "<script>%s</script></head>\n<body>\n<script>\n%s\n</script></body></html>\n"
            % (json.dumps(KEY), harness.REPORT_JS, script))


# Walks one window through the addresses of the table: each document reports what its first
# script saw, then changes the storage or moves on. sessionStorage carries the step across
# documents of the studio origin.
WALK = """
const key = %(key)s;
const step = Number(sessionStorage.getItem('step') || '0');
sessionStorage.setItem('step', String(step + 1));
report('seen', {step: step, href: location.href, value: window.seenAtStart.value,
                flags: window.seenAtStart.flags}).then(function () {
  switch (step) {
    case 0: localStorage.setItem(key, ''); location.reload(); break;
    case 1: localStorage.setItem(key, 'page-own-value'); location.reload(); break;
    case 2: localStorage.removeItem(key); location.href = %(page)s + '?tab=1'; break;
    case 3: location.href = %(page)s + '#part'; break;
    case 4: location.href = %(studio)s + '/my-studio/below'; break;
    case 5: location.href = %(studio)s + '/my-studio'; break;
    case 6: location.href = %(page)s; break;
  }
});
""" % {"key": json.dumps(KEY), "page": json.dumps(STUDIO_PAGE), "studio": json.dumps(STUDIO)}


class DeviceIdentityTest(harness.TestCase):
    def settings_file(self) -> str:
        return os.path.join(self.home, "Quillmarch-Studio", "config.json")

    def write_settings(self, content: bytes) -> None:
        os.makedirs(os.path.dirname(self.settings_file()), exist_ok=True)
        with open(self.settings_file(), "wb") as f:
            f.write(content)

    def write_identity(self, identity: str) -> None:
        self.write_settings(json.dumps({"cloud": {"deviceId": identity}, "other": 1}).encode())

    def run_once(self, script: str, report: str, count: int = 1) -> list:
        """One launch on a studio page running the script; the reports it made, after the
        window was closed and the program ended normally."""
        self.serve(STUDIO_PAGE, first_script_page(script))
        program = self.launch()
        values = self.wait_reports(report, count)
        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0, program.stderr)
        return values

    def test_identity_is_seeded_only_on_the_start_address_into_empty_storage(self):
        identity = "e2e-Device_0001"
        self.write_identity(identity)
        with open(self.settings_file(), "rb") as f:
            before = f.read()
        mtime = os.stat(self.settings_file()).st_mtime_ns
        self.serve(STUDIO + "/my-studio/below", first_script_page(WALK))
        self.serve(STUDIO + "/my-studio", first_script_page(WALK))
        seen = self.run_once(WALK, "seen", 8)
        expected = [
            # The page's first script already finds the identity in empty storage.
            (STUDIO_PAGE, identity),
            # An empty stored value is replaced after a reload...
            (STUDIO_PAGE, identity),
            # ...but a non-empty one is not written over.
            (STUDIO_PAGE, "page-own-value"),
            # With a query, a fragment or on another path, nothing is stored.
            (STUDIO_PAGE + "?tab=1", None),
            (STUDIO_PAGE + "#part", None),
            (STUDIO + "/my-studio/below", None),
            (STUDIO + "/my-studio", None),
            # Back on the start address itself, the empty storage is seeded again.
            (STUDIO_PAGE, identity),
        ]
        self.assertEqual([(s["href"], s["value"]) for s in seen], expected)
        # The page flags are a separate script and stand beside the identity.
        self.assertEqual(seen[0]["flags"], [True, True])
        # The settings file is only ever read.
        with open(self.settings_file(), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.stat(self.settings_file()).st_mtime_ns, mtime)

    def test_an_identity_already_stored_wins_over_the_settings_file_in_a_later_run(self):
        report_seen = "report('seen', window.seenAtStart.value);"
        self.write_identity("first-run-id-1")
        self.assertEqual(self.run_once(report_seen, "seen"), ["first-run-id-1"])
        self.server.reset()
        self.write_identity("second-run-id-2")
        self.assertEqual(self.run_once(report_seen, "seen"), ["first-run-id-1"])

    def test_without_a_usable_settings_file_nothing_is_stored_and_the_flags_still_appear(self):
        cases = {  # the first case finds no settings folder at all
            "no settings file": None,
            "byte-order mark": b"\xef\xbb\xbf" + json.dumps({"cloud": {"deviceId": "abcdefgh"}}).encode(),
            "too short": json.dumps({"cloud": {"deviceId": "abcdefg"}}).encode(),
        }
        for name, content in cases.items():
            with self.subTest(name):
                self.server.reset()
                folder = os.path.dirname(self.settings_file())
                if content is not None:
                    self.write_settings(content)
                seen = self.run_once("report('seen', window.seenAtStart);", "seen")
                self.assertEqual(seen, [{"value": None, "flags": [True, True]}])
                if content is None:
                    self.assertFalse(os.path.exists(folder), "the program made the settings folder")
                else:
                    with open(self.settings_file(), "rb") as f:
                        self.assertEqual(f.read(), content)


if __name__ == "__main__":
    harness.main()
