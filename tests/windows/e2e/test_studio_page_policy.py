"""The studio window on the stand-in WebView2 runtime, end to end under Wine: every navigation,
document request, new-window request, permission request, failure and page process end the
runtime reports goes through the page policy, and what the program answered is read back from
the stand-in's journal; the addresses handed to the default browser from a stand-in
`xdg-open` that Wine's browser bridge calls.
"""

import json
import os
import shutil
import stat
import time

import wine_session
from wine_session import WineTestCase

STUDIO = "https://studio.quillmarch.com/my-studio/"
ERROR_PAGE = ("quillmarch://localhost/load-error.html?reason=host&detail=host%20name%20not"
              "%20resolved&retry=1")
HOST_NAME_NOT_RESOLVED = 13


def navigation(uri, frame=False, user=False, redirect=False, id_=1):
    return {"fire": "FrameNavigationStarting" if frame else "NavigationStarting", "uri": uri,
            "user_initiated": user, "redirected": redirect, "navigation_id": id_}


def document_request(uri, context=1):
    return {"fire": "WebResourceRequested", "uri": uri, "context": context}


class StudioPagePolicy(WineTestCase):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.work, "program")
        os.makedirs(self.folder)
        shutil.copy(wine_session.CONFIG.program, self.folder)
        shutil.copy(wine_session.CONFIG.standin, os.path.join(self.folder, "WebView2Loader.dll"))
        self.standin = os.path.join(self.work, "standin")
        os.makedirs(os.path.join(self.standin, "commands"))
        self.commands = 0
        # Wine hands an address for the default browser to the host's xdg-open: this one notes it.
        bin_folder = os.path.join(self.work, "bin")
        os.makedirs(bin_folder)
        self.opened = os.path.join(self.work, "opened.txt")
        opener = os.path.join(bin_folder, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        os.chmod(opener, os.stat(opener).st_mode | stat.S_IXUSR)
        self.path = bin_folder + os.pathsep + os.environ.get("PATH", "")

    def environment(self, display: bool = True) -> dict:
        env = super().environment(display)
        # Set once the test's folders exist (the prefix is made before them).
        if hasattr(self, "path"):
            env["QUILLMARCH_WEBVIEW2_STANDIN"] = wine_session.to_windows_path(self.standin)
            env["PATH"] = self.path
        return env

    def journal(self) -> list[dict]:
        try:
            with open(os.path.join(self.standin, "journal.jsonl"), encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def fire(self, event: dict) -> dict:
        """Drops `event` as the next command and gives the stand-in's reply to it."""
        self.commands += 1
        seen = len(self.journal())
        staged = os.path.join(self.standin, "staged.json")
        with open(staged, "w", encoding="utf-8") as f:
            json.dump(event, f)
        os.rename(staged, os.path.join(self.standin, "commands", f"{self.commands}.json"))
        entry = self.wait_until(
            lambda: next((e for e in self.journal()[seen:] if e.get("command") == event), None),
            f"the reply to {event}")
        return entry["reply"]

    def calls(self, name: str) -> list[dict]:
        return [e for e in self.journal() if e.get("call") == name]

    def opened_addresses(self) -> list[str]:
        try:
            with open(self.opened) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def test_the_page_policy_judges_what_the_runtime_reports(self):
        program = self.start(os.path.join(self.folder, "quillmarch-studio.exe"), name="program")
        # The stand-in runs the program's own loads as the runtime does: each starts (and is
        # judged), commits and completes.
        self.wait_until(lambda: self.calls("Navigate"), "the first load")
        self.assertEqual(self.calls("Navigate")[0]["uri"], STUDIO)
        # Documents are watched before they are requested; the local content is served.
        filters = [(c["uri"], c["context"]) for c in self.calls("AddWebResourceRequestedFilter")]
        self.assertEqual(filters, [("*", 1), ("quillmarch://*", 0)])

        cases = [
            ("the studio page loads", navigation(STUDIO), {"cancel": False}),
            ("and its request goes out", document_request(STUDIO), {"response": None}),
            ("a click to another site stays out", navigation("https://example.com/x", user=True,
                                                             id_=2), {"cancel": True}),
            ("and nothing is sent there", document_request("https://example.com/x"),
             {"response": 403}),
            ("a hop of the top document to another site", navigation(
                "https://example.com/hop", redirect=True, id_=1), {"cancel": True}),
            ("a frame's load of another site", navigation("https://example.com/frame",
                                                          frame=True, id_=3), {"cancel": False}),
            ("a frame's load of the error page", navigation(ERROR_PAGE, frame=True, id_=4),
             {"cancel": True}),
            ("a request of the error page nobody navigated to", document_request(ERROR_PAGE),
             {"response": 403}),
            ("an image of another site", document_request("https://example.com/a.png", 4),
             {"response": None}),
            ("the studio page asks for a new window without a click: it opens elsewhere",
             {"fire": "NewWindowRequested", "uri": "https://example.com/popup",
              "user_initiated": False}, {"handled": True, "new_window": False}),
            ("and at once again: not within two seconds",
             {"fire": "NewWindowRequested", "uri": "https://example.com/again",
              "user_initiated": False}, {"handled": True, "new_window": False}),
            ("a frame of another site asks, even with a click: never",
             {"fire": "NewWindowRequested", "uri": "https://example.com/framed",
              "user_initiated": True, "source": "https://ads.example.org/frame"},
             {"handled": True, "new_window": False}),
            ("a permission asked for", {"fire": "PermissionRequested", "uri": STUDIO, "kind": 1,
                                        "user_initiated": True}, {"state": 2}),
        ]
        for what, event, reply in cases:
            with self.subTest(what):
                self.assertEqual(self.fire(event), reply)

        # A failed load of the studio page: the error page, the program's own, is served.
        loads = len(self.calls("Navigate"))
        self.fire({"fire": "NavigationCompleted", "success": False,
                   "web_error_status": HOST_NAME_NOT_RESOLVED, "navigation_id": 1})
        self.assertEqual(self.calls("Navigate")[loads]["uri"], ERROR_PAGE)
        self.assertEqual(self.fire(document_request(ERROR_PAGE)), {"response": 200})
        # A second later its first try: the error page, shown, replaces itself in the history
        # with the failed address.
        self.wait_until(lambda: self.calls("ExecuteScript"), "the error page's try")
        self.assertEqual([c["script"] for c in self.calls("ExecuteScript")],
                         [f'location.replace("{STUDIO}")'])

        # The page's process ends: the page is loaded again.
        self.fire({"fire": "ProcessFailed", "kind": 1})
        self.assertEqual(len(self.calls("Reload")), 1)

        # The default browser got the addresses the navigation rule sent away, once each (in
        # any order: each goes by a process of its own), and nothing of a frame's, of the
        # refused new windows or of the requests.
        self.wait_until(lambda: len(self.opened_addresses()) >= 3, "the browser's addresses")
        time.sleep(1)
        self.assertEqual(sorted(self.opened_addresses()), [
            "https://example.com/hop", "https://example.com/popup", "https://example.com/x"])
        self.assertIsNone(program.poll())


if __name__ == "__main__":
    wine_session.main()
