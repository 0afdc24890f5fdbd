"""The program without the web view runtime, as a user meets it under Wine: the missing-runtime
dialog with its texts, a second launch that hands over while it shows, and the status the
program ends with once it is closed.

Wine's task dialog answers its OK button and Return, not Escape, though the program allows
cancelling it: closing by Escape waits for a Windows machine.
"""

import wine_session
from wine_session import WineTestCase

DOWNLOAD = "https://developer.microsoft.com/microsoft-edge/webview2/"
TEXT = ("Could not find the WebView2 Runtime.\n\n"
        f'Make sure it is installed or download it from <a href="{DOWNLOAD}">{DOWNLOAD}</a>\n\n'
        "You may have it installed on another user account, but it is not available for this "
        "one.\n")
STDERR = "Failed to setup app: error encountered during setup hook: the WebView2 Runtime is not installed"


class MissingRuntime(WineTestCase):
    def start_program(self, name: str):
        return self.start(wine_session.CONFIG.program, name=name)

    def wait_dialog(self) -> list[tuple]:
        self.wait_until(lambda: self.x_windows("Error"), "the dialog's window")
        return self.wait_until(lambda: self.window_texts("Error"), "the dialog's texts")

    def assert_ended_as_a_failed_start(self, program, name: str) -> None:
        self.assertEqual(program.wait(wine_session.TIMEOUT), 1)
        self.assertIn(STDERR, self.output(name))
        self.assertEqual(self.x_windows("Error"), [])

    def test_the_dialog_says_what_is_missing_a_second_launch_hands_over_and_ok_ends_it(self):
        first = self.start_program("first")
        rows = self.wait_dialog()
        self.screenshot("dialog")
        dialog = [row for row in rows if row[0] == 0]
        self.assertEqual(len(dialog), 1, rows)
        texts = [row[3] for row in rows if row[0] == 1]
        self.assertIn(TEXT, texts, rows)
        buttons = [row for row in rows if row[0] == 1 and row[1] == "Button"]
        self.assertEqual([row[3] for row in buttons], ["OK"], rows)

        # A second launch while it shows hands over and ends with 0; no second dialog shows.
        second = self.start_program("second")
        self.assertEqual(second.wait(wine_session.TIMEOUT), 0, self.output("second"))
        self.assertIsNone(first.poll())
        self.assertEqual(len(self.x_windows("Error")), 1)
        self.assertEqual(len([row for row in self.window_texts("Error") if row[0] == 0]), 1)

        # OK closes it, and the program ends as a failed start.
        left, top, right, bottom = buttons[0][2]
        self.xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2),
                     "click", "1")
        self.assert_ended_as_a_failed_start(first, "first")

    def test_return_closes_the_dialog_and_a_launch_after_it_shows_it_again(self):
        first = self.start_program("first")
        self.wait_dialog()
        window = self.x_windows("Error")[0]
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "Return")
        self.assert_ended_as_a_failed_start(first, "first")
        # The ended program's mutex and window went with it: the next launch is first again.
        again = self.start_program("again")
        self.wait_dialog()
        self.assertIsNone(again.poll())


if __name__ == "__main__":
    wine_session.main()
